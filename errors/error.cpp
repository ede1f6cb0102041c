// ErrorInfo and its throw helper.
#include "errors/error.h"

#include <cstring>

namespace velmora {

void ErrorInfo::SetDetail(const std::string& text) {
    std::memset(detail, 0, sizeof detail);
    // A cut copy gets no terminator from strncpy; the zeroed last byte supplies it.
    std::strncpy(detail, text.c_str(), sizeof detail - 1);
}

void ThrowError(int code, const std::string& detail, int modelId, SourceLocation where) {
    // Passed on explicitly, since the default would record this line, not the caller's.
    ErrorInfo e(where);
    e.code = static_cast<int16_t>(code);
    e.modelId = static_cast<int16_t>(modelId);
    e.SetDetail(detail);
    throw e;
}

}  // namespace velmora
