// The fast test of the floating-point status, for the hot paths: the model formulas, the solver's
// derivatives and the compiled user model test the status once per evaluation.
//
// Where all of the program's arithmetic runs on the SSE unit (x86 with SSE2 math and Extended no
// wider than double), the SSE control and status register alone holds the flags, and reading it
// inline costs a few cycles. <cfenv>'s fetestexcept reads the x87 status as well, through a call:
// on a cheap formula that costs as much as the formula itself. Elsewhere (x87 long double
// arithmetic, other processors) the shared test of <cfenv> is used.
#pragma once

#include <cfenv>

#include "errors/error.h"
#include "errors/fpcheck.h"
#include "errors/types.h"

#if defined(__SSE2_MATH__) && (defined(__x86_64__) || defined(__i386__)) && !defined(VELMORA_EXTENDED_X87)
#define VELMORA_SSE_STATUS 1
#endif

namespace velmora::fpstatus {

#if defined(VELMORA_SSE_STATUS)
// Flag bits of the register (<xmmintrin.h>'s _MM_EXCEPT_*): invalid 0x01, division by zero 0x04,
// overflow 0x08, underflow 0x10, inexact 0x20. The denormal flag (0x02), which has no <cfenv>
// name, is left alone.
constexpr unsigned kFlags = 0x01 | 0x04 | 0x08 | 0x10 | 0x20;  // FE_ALL_EXCEPT
constexpr unsigned kFaults = 0x01 | 0x04 | 0x08;               // invalid, division by zero, overflow

inline unsigned Read() {
    unsigned csr;
    asm volatile("stmxcsr %0" : "=m"(csr) : : "memory");
    return csr;
}
// The status once v has been computed: v is an operand, so its arithmetic comes first.
inline unsigned ReadAfter(DATATYPE v) {
    unsigned csr;
    asm volatile("stmxcsr %0" : "=m"(csr) : "x"(v) : "memory");
    return csr;
}
inline void Write(unsigned csr) {
    asm volatile("ldmxcsr %0" : : "m"(csr) : "memory");
}

// The fault of the status in the program's fixed order: division by zero 1, overflow 2,
// invalid 7; 0 when none is raised.
inline int RaisedFault() {
    const unsigned status = Read();
    if (!(status & kFaults)) return 0;
    if (status & 0x04) return kErrDivideByZero;
    if (status & 0x08) return kErrOverflow;
    return kErrInvalid;
}
#else
inline int RaisedFault() {
    return PendingFPFault();
}
#endif

// The status of a sweep over the points that is tested once at its end: Saved sets the status
// aside at the start, FaultAfter(a, b) is the raised fault once a and b (and everything stored
// to memory) have been computed, Restore puts the status back for a stepwise re-run.
#if defined(VELMORA_SSE_STATUS)
class Saved {
  public:
    Saved() : csr_(Read()) {}
    void Restore() const { Write(csr_); }

  private:
    unsigned csr_;
};
inline int FaultAfter(Extended a, Extended b = 0) {
    asm volatile("" : : "x"(a), "x"(b) : "memory");
    return RaisedFault();
}
#else
class Saved {
  public:
    Saved() { std::fegetexceptflag(&flags_, FE_ALL_EXCEPT); }
    void Restore() const { std::fesetexceptflag(&flags_, FE_ALL_EXCEPT); }

  private:
    std::fexcept_t flags_{};
};
// Not inlined: the arithmetic of its arguments comes first.
[[gnu::noinline]] inline int FaultAfter(Extended, Extended = 0) {
    return RaisedFault();
}
#endif

// Throws the raised fault, the status cleared first (CheckFPFlags by the fast test).
inline void ThrowRaisedFault() {
    if (const int code = RaisedFault()) {
        ClearFPFlags();
        ThrowError(code);
    }
}

}  // namespace velmora::fpstatus
