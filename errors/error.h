// ErrorInfo, the one exception type of every computation, and ErrorHandle, which reports it.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>

namespace velmora {

// Error classes. The message format of class c is resource string c + 15.
enum ErrorCode : int16_t {
    kErrIntegration = 0,  // the Simpson step of the Romberg integration failed
    kErrDivideByZero = 1,
    kErrOverflow = 2,
    kErrUnderflow = 3,  // kept for completeness: underflow is not treated as a fault
    kErrOtherFP = 4,
    kErrDomain = 5,          // argument domain (log of a negative number, log axis range <= 0)
    kErrSingularity = 6,     // log 0, a pole
    kErrInvalid = 7,         // invalid operation
    kErrDiverged = 8,        // the Marquardt-Levenberg iteration diverged
    kErrGuessCancelled = 9,  // initial-guess dialog cancelled, or a guess failed in a batch
    kErrInBatch = 10,        // set by ErrorHandle instead of showing while a batch runs
    kErrMemory = 11,
    kErrTooManyPoints = 12,  // polynomial interpolation: more than MaxPolyDegree + 1 points
    kErrSyntax = 13,         // the user model's expression is malformed
    kErrStopped = 14,        // the user stopped or cancelled the running fit
    kErrBatchCancelled = 15  // the user cancelled during a batch
};

class ErrorInfo {
  public:
    explicit ErrorInfo(std::source_location at = std::source_location::current()) : where(at) {}

    int16_t code = 0;
    int16_t modelId = -1;
    char detail[10] = {};  // at most 9 characters and the terminator

    // Copies text into detail, cut to 9 characters.
    void SetDetail(const std::string& text);

    std::source_location where;  // the throw site, named by the "Unhandled Exception" box
};

// Builds and throws an ErrorInfo with the given class and detail.
[[noreturn]] void ThrowError(int code,
                             const std::string& detail = {},
                             int modelId = -1,
                             std::source_location where = std::source_location::current());

// Reports a caught error through the Host's error dialog. While a batch runs it shows nothing
// and sets e.code to 10; code 9 is never shown.
void ErrorHandle(ErrorInfo& e);

// The formatted message text that ErrorHandle shows for e.
std::string ErrorMessageText(const ErrorInfo& e);

}  // namespace velmora
