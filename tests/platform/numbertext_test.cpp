#include "platform/numbertext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace velmora {
namespace {

// Compares the stored bytes because == takes 0 and -0 for equal, and the tests below must tell
// them apart.
bool SameBits(DATATYPE a, DATATYPE b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Beyond the largest finite value, and below the smallest subnormal, of this build's DATATYPE.
std::string TooLarge() {
    // For a 4-byte float max_exponent10 is 38, which gives 1e39; for an 8-byte double it is 308,
    // which gives 1e309.
    return "1e" + std::to_string(Limits::max_exponent10 + 1);
}
std::string TooSmall() {
    // The extra 20 decades step over the subnormals, which reach below min(). A float gives 37 +
    // 20, so 1e-57 against a smallest subnormal near 1.4e-45; a double gives 1e-327 against about
    // 4.9e-324.
    return "1e-" + std::to_string(-Limits::min_exponent10 + 20);
}

struct ReadCase {
    const char* text;
    bool ok;
    double value;     // as written, rounded to DATATYPE
    std::size_t pos;  // end when read, the first bad position otherwise
};

TEST(ReadNumber, ReadsTheDecimalFormAndStopsWhereItEnds) {
    // Positions count from the start of the text, skipped blanks included: "  -2.385" ends at 2 +
    // 6 = 8. A refused text reports where the number would have begun, so "  x" gives 2, while "-"
    // and "-infinity" give 0, the place of the sign.
    const ReadCase cases[] = {
        {"1.5", true, 1.5, 3},      {"  -2.385", true, -2.385, 8}, {"\t+3", true, 3, 3},
        {".5", true, 0.5, 2},       {"-.731", true, -0.731, 5},    {"5.", true, 5, 2},
        {"1e3", true, 1000, 3},     {"1E-3", true, 0.001, 4},      {"2.5e+2x", true, 250, 6},
        {"1e", true, 1, 1},  // an exponent mark without digits is no part of the number
        {"1e+", true, 1, 1},        {"1.5d3", true, 1.5, 3},  // 'd' is no exponent mark
        {"1,5", true, 1, 1},                                  // the comma is never a decimal mark
        {"0x1A", true, 0, 1},                                 // no hexadecimal
        {"007", true, 7, 3},        {"nan", false, 0, 0},          {"inf", false, 0, 0},
        {"-infinity", false, 0, 0}, {"  x", false, 0, 2},          {"-", false, 0, 0},
        {".", false, 0, 0},         {"+.e5", false, 0, 0},         {"", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const NumberRead r = ReadNumber(c.text);
        EXPECT_EQ(r.ok(), c.ok);
        // Checked for accepted texts too: badPos then equals end, so a caller that wants nothing
        // after the number can report it as it stands. "1,5" reads 1 and points at the comma.
        EXPECT_EQ(r.badPos, c.pos);
        if (c.ok) {
            EXPECT_EQ(r.value, static_cast<DATATYPE>(c.value));
            EXPECT_EQ(r.end, c.pos);
        }
    }
}

TEST(ReadNumber, StartsAtTheGivenPosition) {
    const std::string s = "3.5;-4e1 7";
    const NumberRead a = ReadNumber(s, 0);
    ASSERT_TRUE(a.ok());
    // The first number ends at 3, the index of the semicolon. ReadNumber skips blanks but no
    // separators, so the caller steps over it.
    const NumberRead b = ReadNumber(s, a.end + 1);
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(b.value, DATATYPE(-40));
    EXPECT_EQ(b.start, 4u);
    // Reading resumes at the blank at index 8, which is skipped before the 7.
    const NumberRead c = ReadNumber(s, b.end);
    EXPECT_EQ(c.value, DATATYPE(7));
    // A start beyond the 10 characters of the text is refused like a text without a number.
    EXPECT_FALSE(ReadNumber(s, 100).ok());
}

TEST(ReadNumber, RefusesValuesBeyondTheRangeAndKeepsSubnormals) {
    // The third text has an exponent too long for a 64-bit integer, so the exponent must not wrap
    // while it is gathered. The fourth has leading zeros that lower the value to 1e9992, still far
    // out of range.
    for (const std::string& big :
         std::vector<std::string>{TooLarge(), "-" + TooLarge(), "1e99999999999999999999", "0.0000001e9999"}) {
        SCOPED_TRACE(big);
        const NumberRead r = ReadNumber("  " + big);
        EXPECT_EQ(r.status, NumberRead::kOutOfRange);
        EXPECT_EQ(r.badPos, 2u);  // the whole number is bad
    }
    // The largest value, written with all its digits, reads back exactly.
    const std::string maxText = FormatNumber(Limits::max());
    EXPECT_EQ(ReadNumber(maxText).value, Limits::max());
    // Subnormals are values of the type: kept.
    const std::string denorm = FormatNumber(Limits::denorm_min());
    EXPECT_TRUE(SameBits(ReadNumber(denorm).value, Limits::denorm_min()));
    // min() is a power of two, so a quarter of it is an exact subnormal and the comparison by bits
    // is fair.
    EXPECT_TRUE(SameBits(ReadNumber(FormatNumber(Limits::min() / 4)).value, Limits::min() / 4));
    // Below the smallest subnormal: zero with its sign, not a fault.
    const NumberRead tiny = ReadNumber(TooSmall());
    ASSERT_TRUE(tiny.ok());
    EXPECT_TRUE(SameBits(tiny.value, DATATYPE(0)));
    const NumberRead negTiny = ReadNumber("-" + TooSmall());
    ASSERT_TRUE(negTiny.ok());
    EXPECT_TRUE(SameBits(negTiny.value, -DATATYPE(0)));
    // A zero stays zero whatever its exponent, so the size of the exponent alone must not decide
    // that a number is out of range.
    EXPECT_TRUE(SameBits(ReadNumber("0e99999").value, DATATYPE(0)));
}

TEST(ReadNumber, FloatOnlyRangeFacts) {
    // 1e39 and 3.4028236e38 are ordinary finite values of a double, so the expectations below hold
    // only where DATATYPE is float.
    VELMORA_FLOAT_ONLY();
    EXPECT_EQ(ReadNumber("1e39").status, NumberRead::kOutOfRange);
    EXPECT_EQ(ReadNumber("3.4028236e38").status, NumberRead::kOutOfRange);  // rounds past the largest
    // Slightly below the largest float, about 3.40282347e38, but nearer to it than to the next
    // float down, which lies about 2e31 lower.
    EXPECT_EQ(ReadNumber("3.4028234e38").value, Limits::max());
    const NumberRead sub = ReadNumber("1e-39");  // a subnormal float
    ASSERT_TRUE(sub.ok());
    EXPECT_EQ(sub.value, 1e-39f);
    EXPECT_LT(sub.value, Limits::min());
    EXPECT_GT(sub.value, 0);
    // Less than half the smallest subnormal, about 1.4e-45, so it rounds to zero and not up to
    // that subnormal.
    EXPECT_EQ(ReadNumber("1e-46").value, 0);
}

TEST(ReadWholeNumber, AllowsBlanksAroundOneNumberOnly) {
    DATATYPE v = -1;
    EXPECT_TRUE(ReadWholeNumber(" 2.5e-1 \t", v));
    EXPECT_EQ(v, DATATYPE(0.25));
    std::size_t bad = 99;
    // Set again because the successful read above stored 0.25; the check for -1 then proves that a
    // refusal leaves the value alone.
    v = -1;
    EXPECT_FALSE(ReadWholeNumber("1,5", v, &bad));
    EXPECT_EQ(bad, 1u);
    EXPECT_EQ(v, -1);
    EXPECT_FALSE(ReadWholeNumber("  ", v, &bad));
    // With nothing but blanks, the bad position is the end of the text.
    EXPECT_EQ(bad, 2u);
    EXPECT_FALSE(ReadWholeNumber(TooLarge(), v, &bad));
    EXPECT_EQ(bad, 0u);
}

// Shared by both field tests. A double holds every int exactly, so the integer cases lose nothing
// by it. The result is 0 for accepted and 1 for refused.
struct FieldCase {
    const char* text;
    int max;
    int result;
    double value;     // when accepted
    std::size_t bad;  // when refused
};

TEST(GetDATATYPEInput, FollowsTheFieldRules) {
    // An empty or blank field is accepted as 0, whereas ReadWholeNumber refuses blanks. The cut to
    // max - 1 characters comes before the check: "12,456" with max 3 becomes "12" and passes,
    // while "2,5" with room to spare is refused at its comma.
    const FieldCase cases[] = {
        {"1e3", 25, 0, 1000, 0},
        {" 2.5", 25, 0, 2.5, 0},
        {"3   ", 25, 0, 3, 0},
        {"-0.731\t\n", 25, 0, -0.731, 0},
        {"", 25, 0, 0, 0},
        {"    ", 25, 0, 0, 0},
        {"2,5", 25, 1, 0, 1},
        {"1.5d3", 25, 1, 0, 3},
        {"0x1A", 25, 1, 0, 1},
        {"nan", 25, 1, 0, 0},
        {" inf", 25, 1, 0, 1},
        {"1e", 25, 1, 0, 1},
        {"1 2", 25, 1, 0, 1},
        {"123456", 5, 0, 1234, 0},  // the field's buffer holds max - 1 characters
        {"12,456", 3, 0, 12, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DATATYPE out = -99;
        std::size_t bad = 999;
        EXPECT_EQ(GetDATATYPEInput(c.text, c.max, out, bad), c.result);
        if (c.result == 0) {
            EXPECT_EQ(out, static_cast<DATATYPE>(c.value));
        } else {
            EXPECT_EQ(bad, c.bad);
            EXPECT_EQ(out, -99);  // nothing stored
        }
    }
    DATATYPE out = -99;
    std::size_t bad = 999;
    // The text fits into the 24 characters kept, so the refusal comes from the range and not from
    // the cut.
    EXPECT_EQ(GetDATATYPEInput(TooLarge(), 25, out, bad), 1);
    EXPECT_EQ(bad, 0u);
    EXPECT_EQ(out, -99);
}

TEST(GetIntegerInput, FollowsTheFieldRules) {
    // One leading blank is allowed and any further one is refused, while trailing blanks may
    // repeat. A max of 11 keeps just the 10 digits of 2147483647. A value beyond int is reported
    // at its first digit, which is index 1 when a blank stands before it.
    const FieldCase cases[] = {
        {"12", 10, 0, 12, 0},
        {" 12", 10, 0, 12, 0},
        {"12   ", 10, 0, 12, 0},
        {"", 10, 0, 0, 0},
        {" ", 10, 0, 0, 0},
        {"007", 10, 0, 7, 0},
        {"-3", 10, 1, 0, 0},  // a sign is no digit
        {"+3", 10, 1, 0, 0},
        {"1 2", 10, 1, 0, 1},   // the inner blank
        {"  12", 10, 1, 0, 1},  // the second leading blank
        {"1\t2", 10, 1, 0, 1},
        {"12a", 10, 1, 0, 2},
        {"2147483647", 11, 0, 2147483647, 0},
        {"2147483648", 11, 1, 0, 0},  // beyond int: refused, not wrapped
        {" 99999999999", 13, 1, 0, 1},
        {"12345", 3, 0, 12, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int out = -99;
        std::size_t bad = 999;
        EXPECT_EQ(GetIntegerInput(c.text, c.max, out, bad), c.result);
        if (c.result == 0) {
            EXPECT_EQ(out, static_cast<int>(c.value));
        } else {
            EXPECT_EQ(bad, c.bad);
            EXPECT_EQ(out, -99);
        }
    }
}

TEST(GetIntegerInput, ByteFormStoresTheLowEightBitsAndNothingOnFailure) {
    unsigned char b = 7;
    std::size_t bad = 0;
    // The number is valid as an int and is narrowed only when stored: 300 - 256 leaves 44.
    EXPECT_EQ(GetIntegerInput("300", 10, b, bad), 0);
    EXPECT_EQ(b, 300 % 256);
    b = 7;
    EXPECT_EQ(GetIntegerInput("-1", 10, b, bad), 1);
    EXPECT_EQ(b, 7);
}

TEST(FormatNumber, WritesGWhereItRoundTripsElseMoreDigits) {
    struct Case {
        DATATYPE v;
        const char* text;
    };
    // Six significant digits are enough for 1e6, written as "1e+06", but would turn 1234567 into
    // 1.23457e+06, another value, so a seventh digit is written.
    const Case cases[] = {
        {1, "1"},
        {-2.5, "-2.5"},
        {1e6, "1e+06"},
        {0.0001, "0.0001"},
        {DATATYPE(0.1), "0.1"},
        {123456, "123456"},
        {1234567, "1234567"},
        {-DATATYPE(0), "-0"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.v), c.text) << c.text;
    // Seven significant digits are needed here in both builds.
    EXPECT_EQ(FormatNumber(DATATYPE(2.385001)), "2.385001");
}

TEST(FormatNumber, EveryFiniteValueReadsBackBitForBit) {
    using Bits = std::conditional_t<sizeof(DATATYPE) == 4, std::uint32_t, std::uint64_t>;
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 gen(20261222);
    std::vector<DATATYPE> values = {Limits::max(),
                                    -Limits::max(),
                                    Limits::min(),
                                    Limits::denorm_min(),
                                    Limits::epsilon(),
                                    4 * Limits::min(),
                                    DATATYPE(1) / 3};
    for (int i = 0; i < 200000; ++i) {
        // Random bit patterns reach all exponents, both signs and the subnormals, which evenly
        // spread random numbers would hardly touch.
        const Bits b = static_cast<Bits>(gen());
        DATATYPE v;
        std::memcpy(&v, &b, sizeof v);
        // Infinities and NaNs are left out because the reader refuses "inf" and "nan".
        if (std::isfinite(v)) values.push_back(v);
    }
    for (DATATYPE v : values) {
        const std::string text = FormatNumber(v);
        DATATYPE back = 0;
        ASSERT_TRUE(ReadWholeNumber(text, back)) << text;
        ASSERT_TRUE(SameBits(back, v)) << text;
        ASSERT_EQ(text.find(','), std::string::npos);
    }
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// The writer gives printf's text in the C locale for every conversion the program uses.
// A table's, an export's and the history's values: six decimals lost 1e-6 (0.000001) and gave
// 1.9e14 invented digits. The float build keeps "%f" where it shows six digits or more.
TEST(FormatKept, KeepsTheDigitsOfSmallAndLargeValues) {
    struct Case {
        double v;
        const char* inFloat;   // the float value's text in the float build
        const char* inDouble;  // the double's text in the double build
    };
    const Case cases[] = {
        {0, "0.000000", "0"},
        {1, "1.000000", "1"},
        {-3.5, "-3.500000", "-3.5"},
        {0.1, "0.100000", "0.1"},
        {9999999, "9999999.000000", "9999999"},
        {1e7, "10000000", "1e+07"},
        {0.000001, "9.99999997e-07", "1e-06"},
        {-2.5e-9, "-2.49999998e-09", "-2.5e-09"},
        {0.099999, "0.0999990031", "0.099999"},
        {193042688031440.84375, "1.93042691e+14", "193042688031440.84"},
    };
    for (const Case& c : cases) {
        const DATATYPE v = static_cast<DATATYPE>(c.v);
        EXPECT_EQ(FormatKept(v), GetPrecision() ? c.inFloat : c.inDouble) << c.v;
        // What is written reads back as the stored value (the float build's "%f" range apart).
        const double m = std::fabs(c.v);
        if (!GetPrecision() || !(m == 0 || (m >= 0.1 && m < 1e7))) {
            EXPECT_EQ(static_cast<DATATYPE>(std::strtod(FormatKept(v).c_str(), nullptr)), v) << c.v;
        }
    }
    EXPECT_EQ(FormatKept(std::nan("")), "nan");
    EXPECT_EQ(FormatKept(-HUGE_VAL), "-inf");
}

// The writer gives printf's text in the C locale for every conversion the program uses.
TEST(FormatC, MatchesPrintfInTheCLocale) {
    const char* formats[] = {"%g", "%-15g", "%.7g", "%.8g", "%12.7f", "%.10f", "%f", "%3.1e", "%.7f"};
    // The values include a zero with a sign, a float's 0.3 widened to double, which shows its tail
    // at eight digits, and 99.99995, whose rounding in "%3.1e" carries into a new power of ten.
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -2.5,
                             0.1,
                             1e-5,
                             123456.0,
                             1234567.0,
                             3.40282347e38,
                             1.17549435e-38,
                             1e-300,
                             0.30000001192092896,
                             -7.25e12,
                             99.99995};
    for (const char* format : formats) {
        for (double v : values) {
            char expected[512];
            // printf is the yardstick only while the process is in the C locale, so a test that
            // sets another locale must put it back.
            std::snprintf(expected, sizeof expected, format, v);
            EXPECT_EQ(FormatC(format, v), expected) << format << " of " << v;
        }
    }
}

}  // namespace
}  // namespace velmora
