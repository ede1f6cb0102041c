/*
 * Sets floating-point status flags, first artificially and then by real arithmetic, and checks
 * which error class they turn into. PendingFPFault only reports the class, while CheckFPFlags
 * throws it and clears the flags. Flags accumulate until cleared, so a fault can be found some
 * time after the operation that caused it, and each case starts from a cleared state.
 */
#include "errors/fpcheck.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <string>

#include "errors/error.h"
#include "errors/types.h"

namespace velmora {
namespace {

struct FlagCase {
    const char* label;
    // A mask of FE_ bits, where several may be set at once and 0 raises nothing.
    int raised;
    int code;  // 0: no fault
};

// Together the rows pin the precedence: division by zero wins over overflow, and both win over
// invalid. Underflow and inexact do not count as faults.
const FlagCase kFlagCases[] = {
    {"AllThreeGiveDivisionByZero", FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID, kErrDivideByZero},
    {"OverflowBeforeInvalid", FE_OVERFLOW | FE_INVALID, kErrOverflow},
    {"DivisionBeforeInvalid", FE_DIVBYZERO | FE_INVALID, kErrDivideByZero},
    {"InvalidAlone", FE_INVALID, kErrInvalid},
    {"OverflowWithInexact", FE_OVERFLOW | FE_INEXACT, kErrOverflow},
    {"UnderflowIsNoFault", FE_UNDERFLOW | FE_INEXACT, 0},
    {"NothingRaised", 0, 0},
};

// GoogleTest finds this by its argument type and prints the label for a failing case instead of
// the raw bytes of the struct.
void PrintTo(const FlagCase& c, std::ostream* os) {
    *os << c.label;
}

class FPFlagTest : public ::testing::TestWithParam<FlagCase> {};

TEST_P(FPFlagTest, ChoosesTheCodeInFixedOrderAndClearsOnThrow) {
    const FlagCase& c = GetParam();
    ClearFPFlags();
    std::feraiseexcept(c.raised);
    EXPECT_EQ(PendingFPFault(), c.code);
    // Asked twice because the first query must leave the flags for the CheckFPFlags call that
    // follows.
    EXPECT_EQ(PendingFPFault(), c.code) << "PendingFPFault must not clear";
    if (c.code == 0) {
        EXPECT_NO_THROW(CheckFPFlags());
        return;
    }
    try {
        CheckFPFlags();
        ADD_FAILURE() << "no fault";
    } catch (const ErrorInfo& e) {
        EXPECT_EQ(e.code, c.code);
        // The flags tell what went wrong but not in which function, so the detail stays empty.
        EXPECT_STREQ(e.detail, "");
    }
    // Tests every flag, inexact included: the row raising overflow with inexact would expose a
    // check that clears just the flag it reports.
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
    EXPECT_EQ(PendingFPFault(), 0);
}

INSTANTIATE_TEST_SUITE_P(Flags, FPFlagTest, ::testing::ValuesIn(kFlagCases), [](const auto& p) {
    return std::string(p.param.label);
});

// Real arithmetic in DATATYPE raises the flags that the check turns into ErrorInfo.
TEST(CheckFPFlags, ArithmeticFaultsOfStoredValues) {
    // Volatile operands make the arithmetic run when the test does. A compiler could otherwise
    // fold 1/0 or the product beforehand and no flag would be raised.
    volatile DATATYPE zero = 0, one = 1, big = Limits::max(), minusOne = -1;
    struct Case {
        const char* label;
        DATATYPE (*op)(volatile DATATYPE&, volatile DATATYPE&);
        // Pointers let both operands name the same variable, as in max times max and zero over
        // zero.
        volatile DATATYPE *a, *b;
        int code;
    };
    const Case cases[] = {
        {"OneOverZero",
         [](volatile DATATYPE& a, volatile DATATYPE& b) { return a / b; },
         &one,
         &zero,
         kErrDivideByZero},
        {"MaxTimesMax",
         [](volatile DATATYPE& a, volatile DATATYPE& b) { return a * b; },
         &big,
         &big,
         kErrOverflow},
        {"ZeroOverZero",
         [](volatile DATATYPE& a, volatile DATATYPE& b) { return a / b; },
         &zero,
         &zero,
         kErrInvalid},
        {"SqrtOfMinusOne",
         [](volatile DATATYPE& a, volatile DATATYPE&) { return static_cast<DATATYPE>(std::sqrt(a)); },
         &minusOne,
         &zero,
         kErrInvalid},
    };
    for (const Case& c : cases) {
        ClearFPFlags();
        // The volatile result keeps the operation from being removed as unused.
        volatile DATATYPE r = c.op(*c.a, *c.b);
        (void)r;
        try {
            CheckFPFlags();
            ADD_FAILURE() << c.label << ": no fault";
        } catch (const ErrorInfo& e) {
            // Here std::sqrt is called without the checked wrapper, so the square root of -1
            // arrives as kErrInvalid through the flags, not as the kErrDomain that checked::sqrt
            // throws.
            EXPECT_EQ(e.code, c.code) << c.label;
        }
    }
}

}  // namespace
}  // namespace velmora
