// ErrorInfo and the reporting of a caught error.
#include "errors/error.h"

#include <cstring>

#include "core/curvefit.h"
#include "core/resources.h"
#include "platform/host.h"

namespace velmora {

void ErrorInfo::SetDetail(const std::string& text) {
    std::memset(detail, 0, sizeof detail);
    std::strncpy(detail, text.c_str(), sizeof detail - 1);
}

void ThrowError(int code, const std::string& detail, int modelId, SourceLocation where) {
    ErrorInfo e(where);
    e.code = static_cast<int16_t>(code);
    e.modelId = static_cast<int16_t>(modelId);
    e.SetDetail(detail);
    throw e;
}

std::string ErrorMessageText(const ErrorInfo& e) {
    const std::string name = e.modelId == -1 ? std::string() : LoadString(e.modelId + 500);
    const std::string format = LoadString(e.code + 15);
    const std::string detail(e.detail, strnlen(e.detail, sizeof e.detail));
    // The format holds two %s: the model's name, then the detail.
    std::string out;
    int arg = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            out += arg == 0 ? name : (arg == 1 ? detail : std::string());
            ++arg;
            ++i;
        } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

void ErrorHandle(ErrorInfo& e) {
    if (batchMode) {
        e.code = kErrInBatch;
        return;
    }
    if (e.code == kErrGuessCancelled) return;
    host->errorDialog(ErrorMessageText(e));
}

}  // namespace velmora
