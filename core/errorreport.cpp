// The reporting of a caught error: the message text from the string table, and the error
// dialog, silent while a batch runs.
#include "core/errorreport.h"

#include <cstring>

#include "core/curvefit.h"
#include "core/resources.h"
#include "platform/host.h"

namespace velmora {

std::string SyntaxPositionText(int position) {
    return " It cannot be read from character " + std::to_string(position + 1) + " on.";
}

std::string ErrorMessageText(const ErrorInfo& e) {
    const std::string name = e.modelId == -1 ? std::string() : LoadString(e.modelId + 500);
    const std::string format = LoadString(e.code + 15);
    std::string detail(e.detail, strnlen(e.detail, sizeof e.detail));
    // A fault the status flags found has no function to name: the operation is the arithmetic
    // itself, and the parentheses of the overflow, underflow and other formats say so.
    if (detail.empty() && (e.code == kErrOverflow || e.code == kErrUnderflow || e.code == kErrOtherFP))
        detail = "a product, sum or quotient";
    // A syntax error names the character where the expression stops making sense.
    if (e.code == kErrSyntax && e.position >= 0) detail = SyntaxPositionText(e.position);
    // A divergence whose last trial points failed says how: that fault's own message.
    if (e.code == kErrDiverged && e.cause != 0) {
        ErrorInfo last = e;
        last.code = e.cause;
        last.cause = 0;
        detail = " Its last trial step failed: " + ErrorMessageText(last);
    }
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
