// ErrorInfo, the one exception type of every computation (core/errorreport.h reports one).
#pragma once

#include <cstdint>
#include <source_location>
#include <string>

namespace velmora {

#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
// libstdc++'s std::source_location needs a builtin that clang gained only in version 15; the same
// facts from the older builtins.
class SourceLocation {
  public:
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            const char* function = __builtin_FUNCTION(),
                                            unsigned line = __builtin_LINE(),
                                            unsigned column = __builtin_COLUMN()) noexcept {
        SourceLocation at;
        at.file_ = file;
        at.function_ = function;
        at.line_ = line;
        at.column_ = column;
        return at;
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr const char* function_name() const noexcept { return function_; }
    constexpr unsigned line() const noexcept { return line_; }
    constexpr unsigned column() const noexcept { return column_; }

  private:
    const char* file_ = "";
    const char* function_ = "";
    unsigned line_ = 0;
    unsigned column_ = 0;
};
#endif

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
    explicit ErrorInfo(SourceLocation at = SourceLocation::current()) : where(at) {}

    int16_t code = 0;
    int16_t modelId = -1;
    // A syntax error's place in the expression: the first character (0-based) of the token the
    // interpreter could not take; -1 for every other error.
    int32_t position = -1;
    char detail[10] = {};  // at most 9 characters and the terminator
    // kErrDiverged only: the code of the fault at the last rejected trial point (detail is then
    // that fault's), 0 when the last rejections had none.
    int16_t cause = 0;

    // Copies text into detail, cut to 9 characters.
    void SetDetail(const std::string& text);

    SourceLocation where;  // the throw site, named by the "Unhandled Exception" box
};

// Builds and throws an ErrorInfo with the given class and detail.
[[noreturn]] void ThrowError(int code,
                             const std::string& detail = {},
                             int modelId = -1,
                             SourceLocation where = SourceLocation::current());

}  // namespace velmora
