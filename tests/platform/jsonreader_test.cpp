/*
 * Checks the JSON reader against exact values, messages and limits, and the writer by reading its
 * output back. The cases go through two helpers: one expects a text to parse and hands back the
 * value, the other expects a refusal and hands back the error's text, which the tests search for a
 * phrase.
 */
#include "platform/json.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace velmora {
namespace {

// Uses EXPECT because gtest's ASSERT macros need a void function; after a failure the caller goes
// on with whatever v holds.
JsonValue Parse(const std::string& text) {
    JsonValue v;
    JsonError e;
    EXPECT_TRUE(ParseJson(text, v, e)) << text << ": " << e.text();
    return v;
}

// A refused text must leave the value null, even when the fault comes late: "[1, 2,]" fails only
// after two good items.
std::string Refusal(const std::string& text, const JsonLimits& limits = {}) {
    JsonValue v;
    JsonError e;
    EXPECT_FALSE(ParseJson(text, v, e, limits)) << text;
    EXPECT_TRUE(v.isNull());
    return e.text();
}

TEST(Json, ReadsEveryKindAndKeepsMemberOrder) {
    JsonValue v = Parse(
        " {\"b\": [1, -2.5e3, 0.125], \"a\": {\"t\": true, \"f\": false, \"n\": null},"
        " \"s\": \"x\\u00e9\\ud83d\\ude00\\n\\\"\"}\n");
    ASSERT_TRUE(v.isObject());
    EXPECT_EQ(v.keys, (std::vector<std::string>{"b", "a", "s"}));
    EXPECT_EQ(v.find("b")->items[1].number, -2500);
    EXPECT_EQ(v.find("b")->items[2].text, "0.125");  // a number keeps its text
    EXPECT_TRUE(v.find("a")->find("t")->boolean);
    EXPECT_TRUE(v.find("a")->find("n")->isNull());
    // The pair d83d, de00 joins into the one code point 0x1F600, four bytes in UTF-8, not two
    // three-byte halves.
    EXPECT_EQ(v.find("s")->text, "x\xC3\xA9\xF0\x9F\x98\x80\n\"");
    EXPECT_EQ(v.find("missing"), nullptr);
}

TEST(Json, NumbersReadExactlyInAnyLocaleAndTinyOnesAsZero) {
    // Null when the locale isn't installed; the checks then run in the current one. With it, the
    // decimal mark is a comma, so a locale-bound conversion would read 0.1 as 0.
    const char* de = std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(Parse("0.1").number, 0.1);
    EXPECT_EQ(Parse("1.7976931348623157e308").number, 1.7976931348623157e308);
    EXPECT_EQ(Parse("4.9e-324").number, 4.9e-324);
    EXPECT_EQ(Parse("1e-400").number, 0.0);
    // -0.0 == 0.0 holds, so only the sign bit shows that the underflow kept its sign.
    EXPECT_TRUE(std::signbit(Parse("-0.5e-400").number));
    EXPECT_EQ(Parse("0.00000000000000000000000000000000000000000000000000000000000000000000000000000000"
                    "000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                    "000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                    "000000000000000000000000000000000000000000000000000000000000000000000000000000000001")
                  .number,
              0.0);
    // The locale is process-wide and would leak into later tests.
    if (de) std::setlocale(LC_ALL, "C");
}

TEST(Json, RefusesWhatIsNotStrictJsonNamingThePlace) {
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {"", "line 1, column 1: the text ends before the value"},
        {"[1, 2,]", "line 1, column 7: not a JSON value"},
        {"{\"a\": 1,\n \"a\": 2}", "line 2, column 2: the member \"a\" appears twice"},
        {"1e400", "a number beyond the range of a double"},
        {"-1e309", "a number beyond the range of a double"},
        {"01", "text after the end of the value"},
        {"1.", "a digit must follow the decimal point"},
        {"NaN", "not a JSON value"},
        {"\"a\tb\"", "a control character inside a string"},
        {"\"\\ud800\"", "a lone high surrogate"},
        {"\"\\udc00\"", "a lone low surrogate"},
        {"\"\xC0\xAF\"", "invalid UTF-8"},
        {"\"\xED\xA0\x80\"", "invalid UTF-8"},
        {"\"abc", "the text ends inside a string"},
        {"{\"a\" 1}", "expected : after the member name"},
        {"[1 2]", "expected , or ] in the array"},
        {"{1: 2}", "expected a member name in quotes"},
        {"[1] [2]", "text after the end of the value"},
        {"\"\\x\"", "an unknown escape in a string"},
    };
    // A substring match: only the cases that spell out line and column pin the place, the others
    // just the reason.
    for (const auto& c : cases)
        EXPECT_NE(Refusal(c.text).find(c.says), std::string::npos) << c.text << " -> " << Refusal(c.text);
}

TEST(Json, LimitsBoundDepthCountAndSize) {
    // Never closed either, yet the depth must be the fault reported; 64 levels exactly still pass
    // below.
    std::string deep(100000, '[');
    EXPECT_NE(Refusal(deep).find("nested deeper than 64 levels"), std::string::npos);
    std::string ok = std::string(64, '[') + std::string(64, ']');
    Parse(ok);
    JsonLimits small;
    small.maxValues = 10;
    // Ten numbers and the array itself make eleven values.
    EXPECT_NE(Refusal("[1,2,3,4,5,6,7,8,9,10]", small).find("more than 10 values"), std::string::npos);
    small = {};
    small.maxBytes = 4;
    EXPECT_NE(Refusal("[1,2]", small).find("longer than 4 bytes"), std::string::npos);
}

TEST(Json, WritesWhatItReadsBack) {
    for (double d : {0.1, -0.0, 1e-310, 123456789.125, 1.7976931348623157e308}) {
        JsonValue v = Parse(JsonNumber(d));
        EXPECT_EQ(v.number, d);
        EXPECT_EQ(std::signbit(v.number), std::signbit(d));
    }
    EXPECT_EQ(JsonNumber(std::nan("")), "null");
    // The reader refuses raw control characters in strings, so the tab and \x01 must be written as
    // escapes to read back.
    std::string s = "tab\there \"q\" back\\slash \x01 \xC3\xA9";
    EXPECT_EQ(Parse(JsonQuote(s)).text, s);
}

}  // namespace
}  // namespace velmora
