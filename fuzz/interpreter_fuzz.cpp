// The expression interpreter on arbitrary text: the parameter count, the verification and the
// evaluation never crash; an evaluation gives a finite value for finite arguments or one of the
// interpreter's error classes, and leaves no fault flag raised; and the compiled form gives the
// interpreter's value bit for bit, or the same error.
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "errors/error.h"
#include "fuzz/fuzzsupport.h"
#include "usermodel/parser.h"
#include "usermodel/usermod.h"

namespace velmora {
namespace {

constexpr int kFaultFlags = FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID;

struct Outcome {
    int code = 0;  // 0 for a value
    DATATYPE value = 0;
    std::string detail;
};

bool SameBits(DATATYPE a, DATATYPE b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool KnownCode(int code) {
    return code == kErrDivideByZero || code == kErrOverflow || code == kErrDomain ||
           code == kErrSingularity || code == kErrInvalid || code == kErrSyntax;
}

Outcome Interpret(UserModel& m, const DATATYPE* params, DATATYPE x, unsigned char verify) {
    Outcome o;
    std::feclearexcept(FE_ALL_EXCEPT);
    try {
        InterpretMain(m, params, x, &o.value, verify);
    } catch (const ErrorInfo& e) {
        o.code = e.code;
        o.detail = e.detail;
        o.value = 0;
    }
    FUZZ_CHECK(std::fetestexcept(kFaultFlags) == 0, m.expression);
    return o;
}

}  // namespace
}  // namespace velmora

// Input: the expression text up to the first zero byte; after it the raw bits of x and of the
// parameters a .. s, and a byte choosing the parameter count (missing bytes: x = 1.25, every
// parameter 1, the count of the text).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    fuzz::FreshHost();
    const char* bytes = reinterpret_cast<const char*>(data);
    const char* zero = static_cast<const char*>(std::memchr(bytes, 0, size));
    const std::string text(bytes, zero ? static_cast<std::size_t>(zero - bytes) : size);
    if (text.size() > static_cast<std::size_t>(kMaxExpressionLength) + 8) return -1;
    const char* tail = zero ? zero + 1 : bytes + size;
    std::size_t tailSize = static_cast<std::size_t>(bytes + size - tail);

    DATATYPE x = DATATYPE(1.25);
    DATATYPE params[kMaxUserParams];
    for (DATATYPE& p : params) p = 1;
    if (tailSize >= sizeof x) {
        std::memcpy(&x, tail, sizeof x);
        tail += sizeof x;
        tailSize -= sizeof x;
    }
    for (DATATYPE& p : params) {
        if (tailSize < sizeof p) break;
        std::memcpy(&p, tail, sizeof p);
        tail += sizeof p;
        tailSize -= sizeof p;
    }

    const int counted = NumberOfParams(text);
    FUZZ_CHECK(counted >= 0 && counted <= kMaxUserParams, text);

    UserModel m;
    m.NewInfo(text);
    FUZZ_CHECK(m.ParamCount() == counted, text);
    const int verified = VerifyUserModel(m);
    FUZZ_CHECK(verified == 0 || verified == 1, text);
    FUZZ_CHECK(std::fetestexcept(kFaultFlags) == 0, text);

    const Outcome checked = Interpret(m, params, x, 1);
    FUZZ_CHECK(checked.code == 0 || KnownCode(checked.code), text);

    int n = counted;
    if (tailSize >= 1) n = static_cast<unsigned char>(tail[0]) % (kMaxUserParams + 1);
    m.nParams = static_cast<DATATYPE>(n);

    bool finiteArguments = std::isfinite(x);
    for (int k = 0; k < n; ++k) finiteArguments = finiteArguments && std::isfinite(params[k]);

    const Outcome interpreted = Interpret(m, params, x, 0);
    FUZZ_CHECK(interpreted.code == 0 || KnownCode(interpreted.code), text);
    if (interpreted.code == 0 && finiteArguments) FUZZ_CHECK(std::isfinite(interpreted.value), text);
    // A text that passes the verification never fails for its syntax.
    if (verified == 0 && n >= counted) FUZZ_CHECK(interpreted.code != kErrSyntax, text);

    CompiledExpression compiled;
    compiled.Compile(m.expression, n);
    FUZZ_CHECK(std::fetestexcept(kFaultFlags) == 0, text);
    if (compiled.CompiledFor(m.expression, n)) {
        Outcome fast;
        std::feclearexcept(FE_ALL_EXCEPT);
        try {
            fast.value = compiled.Evaluate(params, x);
        } catch (const ErrorInfo& e) {
            fast.code = e.code;
            fast.detail = e.detail;
            fast.value = 0;
        }
        FUZZ_CHECK(std::fetestexcept(kFaultFlags) == 0, text);
        FUZZ_CHECK(fast.code == interpreted.code,
                   text + ": compiled " + std::to_string(fast.code) + ", interpreted " +
                       std::to_string(interpreted.code));
        FUZZ_CHECK(fast.detail == interpreted.detail, text);
        FUZZ_CHECK(interpreted.code != 0 || SameBits(fast.value, interpreted.value), text);
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::InitSandbox();
    return 0;
}
