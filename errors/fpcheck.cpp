/*
 * Turns the floating-point status flags, accumulated since the last clear, into one error code or
 * a thrown ErrorInfo.
 */
#include "errors/fpcheck.h"

#include <cfenv>

#include "errors/error.h"

namespace velmora {

[[gnu::noinline]] void ClearFPFlags() {
    std::feclearexcept(FE_ALL_EXCEPT);
}

[[gnu::noinline]] int PendingFPFault() {
    const int raised = std::fetestexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID);
    if (raised & FE_DIVBYZERO) return kErrDivideByZero;
    if (raised & FE_OVERFLOW) return kErrOverflow;
    if (raised & FE_INVALID) return kErrInvalid;
    return 0;
}

[[gnu::noinline]] void CheckFPFlags() {
    const int code = PendingFPFault();
    if (code) {
        // Flags are sticky: left raised, they would make the next check throw again.
        ClearFPFlags();
        ThrowError(code);
    }
}

}  // namespace velmora
