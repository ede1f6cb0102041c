/*
 * Pins down the string buffer, the trimming, the rounding and the swap at their edges. A PString
 * capacity counts the terminating zero, so PString(4) holds three characters. In these cases cat
 * and settext keep to the capacity and return 1 when no room is left, while assign grows the
 * buffer to fit its text.
 */
#include "core/util.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "support/fixture.h"

namespace velmora {
namespace {

TEST(PString, CatCutsAtTheCapacityAndReportsFull) {
    PString p(4);
    EXPECT_EQ(p.cat("abcdef"), 1);
    EXPECT_STREQ(p.gettext(), "abc");
    EXPECT_EQ(p.getchars(), 3);
    EXPECT_EQ(p.settext("xy"), 0);
    EXPECT_STREQ(p.gettext(), "xy");
    EXPECT_EQ(p.getchars(), 2);
    EXPECT_EQ(p.cat("z"), 1);  // now exactly full
    EXPECT_STREQ(p.gettext(), "xyz");
    EXPECT_EQ(p.cat("more"), 1);
    EXPECT_STREQ(p.gettext(), "xyz");
}

TEST(PString, ConstructionAssignAndSetsize) {
    PString s("hello");
    EXPECT_EQ(s.getsize(), 6);
    EXPECT_EQ(s.getchars(), 5);
    s.assign("a much longer text");
    EXPECT_EQ(s.getsize(), static_cast<int>(std::strlen("a much longer text")) + 1);
    EXPECT_STREQ(s.gettext(), "a much longer text");
    PString copy = s;
    s.clear();
    EXPECT_STREQ(copy.gettext(), "a much longer text");
    EXPECT_STREQ(s.gettext(), "");
    s.setsize(10);
    EXPECT_EQ(s.getsize(), 10);
    EXPECT_EQ(s.getchars(), 0);
    EXPECT_EQ(s.cat("12345"), 0);
    // Nine characters and the terminator fill the ten bytes exactly. Nothing is cut, yet the
    // result is 1: it means no room left, not text lost.
    EXPECT_EQ(s.cat("6789"), 1);
    EXPECT_STREQ(s.gettext(), "123456789");
}

TEST(PString, WithoutRoomNothingIsWritten) {
    PString none;
    none.clear();
    EXPECT_EQ(none.cat("abc"), 1);
    EXPECT_EQ(none.getchars(), 0);
    EXPECT_EQ(none.gettext(), nullptr);
    PString zero(0);
    EXPECT_EQ(zero.settext("abc"), 1);
    EXPECT_EQ(zero.getchars(), 0);
}

TEST(StripTrailingSpaces, RemovesEveryTrailingWhiteSpaceAndCountsIt) {
    char buf[] = "12 \t\r\n ";
    EXPECT_EQ(StripTrailingSpaces(buf), 5);
    EXPECT_STREQ(buf, "12");
    std::string s = " a b  ";
    EXPECT_EQ(StripTrailingSpaces(s), 2);
    EXPECT_EQ(s, " a b");
    std::string blank = "   ";
    EXPECT_EQ(StripTrailingSpaces(blank), 3);
    EXPECT_EQ(blank, "");
}

TEST(Round, TakesHalvesDownAndNegativesToTheirFloor) {
    struct Case {
        DATATYPE x;
        int r;
    };
    const Case cases[] = {{2.5, 2}, {2.51, 3}, {-1.2, -2}, {-0.7, -1}, {0, 0}, {3, 3}, {-2.5, -3}, {7.49, 7}};
    // This differs from std::round, which gives 3 for 2.5 and -1 for -1.2. Values beyond the int
    // range end at INT_MAX or INT_MIN, and NaN becomes 0.
    for (const auto& c : cases) EXPECT_EQ(round(c.x), c.r) << c.x;
    EXPECT_EQ(round(Limits::max()), INT_MAX);
    EXPECT_EQ(round(-Limits::max()), INT_MIN);
    EXPECT_EQ(round(Limits::quiet_NaN()), 0);
}

TEST(Swap, ExchangesIntsAndLongs) {
    int a = 1, b = -7;
    swap(a, b);
    EXPECT_EQ(a, -7);
    EXPECT_EQ(b, 1);
    long c = 1L << 40, d = 3;
    swap(c, d);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(d, 1L << 40);
}

}  // namespace
}  // namespace velmora
