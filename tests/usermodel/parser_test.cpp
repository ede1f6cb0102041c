/*
 * Runs the interpreter for typed model expressions over tables of texts with an expected value or
 * error class, then holds the compiled form of an expression against it. Evaluate and
 * EvaluateCompiled turn a result or a thrown ErrorInfo into an Outcome, so the tests compare plain
 * fields. DifferentialTexts collects the texts of the three tables again, so a row added to one of
 * them is also compared in compiled form. The floating-point status flags are state shared by
 * everything on the thread; the tests about them clear the flags before they raise or read them.
 */
#include "usermodel/parser.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "errors/error.h"
#include "errors/types.h"
#include "support/fixture.h"
#include "usermodel/usermod.h"

namespace velmora {
namespace {

// The value of an evaluation, or the ErrorInfo it raised.
struct Outcome {
    int code = 0;  // 0 for a value
    DATATYPE value = 0;
    // Holds the name of the function for a mathematical error, such as "sqrt", and stays empty for
    // a syntax error like "sin x".
    std::string detail;
};

// Interprets the text once. The size of params decides which parameter names exist: with an empty
// list even "a*x" is a syntax error. verify = 1 asks for the checking pass, which replaces most
// results by 1.
Outcome Evaluate(const std::string& expression,
                 const std::vector<DATATYPE>& params,
                 DATATYPE x,
                 int verify = 0) {
    UserModel m;
    m.expression = expression;
    m.nParams = static_cast<DATATYPE>(params.size());
    Outcome o;
    try {
        InterpretMain(m, params.data(), x, &o.value, static_cast<unsigned char>(verify));
    } catch (const ErrorInfo& e) {
        o.code = e.code;
        o.detail = e.detail;
        // The interpreter writes through a pointer to o.value and may have stored something before
        // it threw. Resetting it gives every error the same value, so outcomes can be compared bit
        // for bit.
        o.value = 0;
    }
    return o;
}

// Rounds a double constant to DATATYPE. If that is float, 2.385 as a float differs from 2.385 as a
// double, and an exact comparison with the unrounded constant would fail.
DATATYPE D(double v) {
    return static_cast<DATATYPE>(v);
}

struct EvalCase {
    const char* name;
    const char* expression;
    // Bound in order to a, b and c: {1, 2} means a = 1 and b = 2, so "a+b*x" at x = 3 gives 1 + 2
    // * 3 = 7.
    std::vector<DATATYPE> params;
    DATATYPE x;
    int code;        // expected ErrorInfo class, 0 for a value
    DATATYPE value;  // expected exactly when code is 0
};

// clang-format off
const EvalCase kEvalCases[] = {
    {"DefaultModel",            "a+b*x",        {1, 2},         3,   0, 7},
    {"UpperCaseNames",          "A+B*X",        {1, 2},         3,   0, 7},
    {"PowerIsLeftAssociative",  "2^3^2",        {},             0,   0, 64},
    {"SignBindsTighterThanPow", "-2^2",         {},             0,   0, 4},
    {"SignAfterOperator",       "2*-3",         {},             0,   0, -6},
    {"NegativeExponent",        "x^-1",         {},             2,   0, D(0.5)},
    {"PlusSign",                "+x",           {},             D(-0.731), 0, D(-0.731)},
    {"Precedence",              "2+3*4",        {},             0,   0, 14},
    {"Parentheses",             "(2+3)*4",      {},             0,   0, 20},
    {"DivisionLeftAssociative", "8/2/2",        {},             0,   0, 2},
    {"SubtractionLeftAssoc",    "10-4-3",       {},             0,   0, 3},
    {"ComparisonTrue",          "(x>2)*a",      {D(2.385)},     3,   0, D(2.385)},
    {"ComparisonFalse",         "(x>2)*a",      {D(2.385)},     1,   0, 0},
    {"EqualHolds",              "x==1",         {},             1,   0, 1},
    {"EqualFails",              "x==1",         {},             D(1.5), 0, 0},
    {"LessOrEqual",             "x<=1",         {},             1,   0, 1},
    {"GreaterOrEqual",          "x>=2",         {},             1,   0, 0},
    {"NotEqual",                "x!=1",         {},             2,   0, 1},
    {"LessThan",                "x<1",          {},             1,   0, 0},
    {"OneComparisonOnly",       "x<2<1",        {},             1,   0, 1},
    {"ExponentWithMinus",       "1e-3",         {},             0,   0, D(1e-3)},
    {"ExponentWithPlusIsSum",   "1e+3",         {},             0,   0, 4},
    {"NumberEndsAtLetter",      "2x",           {},             5,   0, 2},
    {"IncompleteExponent",      "1e",           {},             0,   0, 1},
    {"LeadingPoint",            ".5",           {},             0,   0, D(0.5)},
    {"TrailingPoint",           "5.",           {},             0,   0, 5},
    {"Pi",                      "pi",           {},             0,   0, D(std::numbers::pi)},
    {"Log",                     "log(100)",     {},             0,   0, D(std::log(100.0))},
    {"Ln",                      "ln(100)",      {},             0,   0, D(std::log(100.0))},
    {"Log10",                   "log10(100)",   {},             0,   0, 2},
    {"Abs",                     "abs(-2.385)",  {},             0,   0, D(2.385)},
    {"FunctionThenPower",       "exp(x)^2",     {},             D(0.5), 0, D(std::pow(double(D(std::exp(0.5))), 2.0))},
    {"Factorial",               "fact(5)",      {},             0,   0, 120},
    {"FactorialTruncates",      "fact(3.9)",    {},             0,   0, 6},
    {"FactorialOfNegative",     "fact(-2)",     {},             0,   0, 1},
    {"FactorialOfHugeNegative", "fact(-1e30)",  {},             0,   0, 1},
    {"FactorialLargestExact",   "fact(12)",     {},             0,   0, 479001600},
    {"FactorialBeyond32Bits",   "fact(13)",     {},             0,   kErrOverflow, 0},
    {"FactorialOfHuge",         "fact(1e30)",   {},             0,   kErrOverflow, 0},
    {"Assignment",              "x=5",          {},             0,   0, 5},
    {"ChainedAssignment",       "b=a=2",        {0, 0},         0,   0, 2},
    {"YStartsAtZero",           "y",            {},             3,   0, 0},
    {"RestIgnoredAfterSemi",    "a*x;b",        {2},            3,   0, 6},
    {"RestIgnoredAfterAmp",     "a*x &b",       {2},            3,   0, 6},
    {"AmpersandJoinsAName",     "a*x&b",        {2},            3,   kErrSyntax, 0},
    {"TrailingTokensIgnored",   "x))",          {},             3,   0, 3},
    {"CarriageReturnLineFeed",  "x\r\n+1",      {},             3,   0, 4},
    {"FunctionWithoutParens",   "sin x",        {},             1,   kErrSyntax, 0},
    {"UndefinedParameter",      "c+x",          {1, 2},         1,   kErrSyntax, 0},
    {"NoParameters",            "a*x",          {},             1,   kErrSyntax, 0},
    {"UnknownName",             "foo(x)",       {},             1,   kErrSyntax, 0},
    {"MissingCloseParen",       "sqrt(4",       {},             0,   kErrSyntax, 0},
    {"LonePoint",               ".",            {},             0,   kErrSyntax, 0},
    {"PointThenLetter",         ".e5",          {},             0,   kErrSyntax, 0},
    {"SqrtOfNegative",          "sqrt(-1)",     {},             0,   kErrDomain, 0},
    {"LogOfZero",               "log(x)",       {},             0,   kErrSingularity, 0},
    {"AsinOutOfRange",          "asin(2)",      {},             0,   kErrDomain, 0},
    {"ZeroToNegativePower",     "0^-1",         {},             0,   kErrSingularity, 0},
    {"NegativeToFraction",      "(-8)^(1/3)",   {},             0,   kErrDomain, 0},
    {"ExpOverflow",             "exp(1000)",    {},             0,   kErrOverflow, 0},
    {"DivisionByZero",          "a/0",          {1},            0,   kErrDivideByZero, 0},
    {"ZeroByZero",              "0/x",          {},             0,   kErrInvalid, 0},
    {"ProductOverflow",         "x*x",          {},             Limits::max(), kErrOverflow, 0},
    {"NumberBeyondDouble",      "1e400",        {},             0,   kErrOverflow, 0},
};
// clang-format on

class EvalTest : public ::testing::TestWithParam<EvalCase> {};

// The rows pin down a grammar that differs from common usage. "2^3^2" groups from the left,
// (2^3)^2 = 64, and "-2^2" is (-2)^2 = 4. An exponent takes a minus but no plus, so "1e+3" is 1 +
// 3 = 4. "x<2<1" at x = 1 stops after the first comparison and gives 1. "2x" is 2, as whatever
// follows a complete expression is ignored. The "&" ends the text after a blank, but directly
// after a letter it becomes part of the name and makes it unknown.
TEST_P(EvalTest, GivesValueOrError) {
    // fact cuts off the fraction, so 3.9 gives 3! = 6, and a negative argument gives 1. 12! =
    // 479001600 is the largest that fits in 32 bits; 13! = 6227020800 is reported as an overflow.
    const EvalCase& c = GetParam();
    const Outcome o = Evaluate(c.expression, c.params, c.x);
    EXPECT_EQ(o.code, c.code);
    if (c.code == 0) {
        // Equality is exact, so the expected values must repeat the rounding steps. For "exp(x)^2"
        // the table rounds the exponential to DATATYPE first and squares it afterwards.
        EXPECT_EQ(o.value, c.value);
    }
}

// The row name becomes part of the test name. GoogleTest accepts letters, digits and underscores
// there and wants no duplicates, so a new row needs a name of that kind.
INSTANTIATE_TEST_SUITE_P(Cases, EvalTest, ::testing::ValuesIn(kEvalCases), [](const auto& row) {
    return std::string(row.param.name);
});

TEST(InterpretMain, MathErrorsNameTheFunction) {
    EXPECT_EQ(Evaluate("sqrt(-1)", {}, 0).detail, "sqrt");
    // At x = 0 the argument is -1. The detail names the function that failed, although the fault
    // lies inside a larger sum.
    EXPECT_EQ(Evaluate("1+log(x-1)", {}, 0).detail, "log");
    EXPECT_EQ(Evaluate("fact(20)", {}, 0).detail, "fact");
    EXPECT_EQ(Evaluate("sin x", {}, 0).detail, "");
}

TEST(InterpretMain, FloatOnlyValuesThatOverflowWhenStored) {
    VELMORA_FLOAT_ONLY();
    // exp(100) is about 2.7e43: a double holds it, but the largest float is about 3.4e38. The
    // product below, 1e30 * 1e30 = 1e60, is of the same kind.
    EXPECT_EQ(Evaluate("exp(100)", {}, 0).code, kErrOverflow);
    EXPECT_EQ(Evaluate("1e39", {}, 0).code, kErrOverflow);
    EXPECT_EQ(Evaluate("a*a", {D(1e30)}, 0).code, kErrOverflow);
}

struct VerifyCase {
    const char* name;
    const char* expression;
    // A count is enough in place of a list, because each parameter has the value 1.
    int nParams;
    int code;
    DATATYPE value;
};

// Verification: x = 1 and every parameter 1; arithmetic and functions give 1.0, names and syntax
// are checked as in an evaluation.
// clang-format off
const VerifyCase kVerifyCases[] = {
    {"DivisionByZeroVerifies",  "a/0",            1, 0,          1},
    {"DomainErrorVerifies",     "sqrt(-1)+log(0)", 0, 0,         1},
    {"FunctionYieldsOne",       "exp(1000)",      0, 0,          1},
    {"FactorialYieldsOne",      "fact(1e30)",     0, 0,          1},
    {"UnaryMinusIsComputed",    "-a",             1, 0,          -1},
    {"ComparisonIsComputed",    "a<b",            2, 0,          0},
    {"NumberAloneIsRead",       "2.385",          0, 0,          D(2.385)},
    {"ThreeParameters",         "a*exp(b*x)+c",   3, 0,          1},
    {"SyntaxStillChecked",      "sin x",          0, kErrSyntax, 0},
    {"NamesStillChecked",       "c+x",            2, kErrSyntax, 0},
    {"ArgumentStillChecked",    "sqrt(c)",        2, kErrSyntax, 0},
    {"NumberOverflowChecked",   "1e400",          0, kErrOverflow, 0},
};
// clang-format on

class VerifyTest : public ::testing::TestWithParam<VerifyCase> {};

TEST_P(VerifyTest, ParsesWithoutComputing) {
    // "a*exp(b*x)+c" gives 1 since products, sums and functions yield 1 whatever their operands. A
    // sign and a comparison still work on real values: "-a" is -1, and "a<b" compares 1 with 1 and
    // gives 0.
    const VerifyCase& c = GetParam();
    // The parentheses ask for nParams copies of 1, where braces would mean a list of elements. The
    // last two arguments are x = 1 and verify = 1.
    const Outcome o =
        Evaluate(c.expression, std::vector<DATATYPE>(static_cast<std::size_t>(c.nParams), 1), 1, 1);
    EXPECT_EQ(o.code, c.code);
    if (c.code == 0) {
        EXPECT_EQ(o.value, c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, VerifyTest, ::testing::ValuesIn(kVerifyCases), [](const auto& row) {
    return std::string(row.param.name);
});

// Repeats a whole string, which the std::string constructor does only for a single character. For
// n = 0 or less the result is empty.
std::string Repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

struct HostileCase {
    const char* name;
    // A std::string and not a pointer, so that a text can contain a zero byte:
    // std::string("x\0+1", 4) keeps its four characters, where a pointer would lose the length.
    std::string expression;
    int code;  // 0: the value below
    DATATYPE value;
};

// Text a user may type or paste: each ends in a value or a refusal, never a crash or a hang.
const HostileCase kHostileCases[] = {
    {"Empty", "", kErrSyntax, 0},
    {"OnlyBlanks", "   \t ", kErrSyntax, 0},
    {"OnlyOperators", "+-*/^", kErrSyntax, 0},
    {"DoubleMinus", "--x", kErrSyntax, 0},
    {"MissingRightOperand", "x*", kErrSyntax, 0},
    {"MissingOperandBeforeSemicolon", "x+;1", kErrSyntax, 0},
    {"EmptyParentheses", "()", kErrSyntax, 0},
    {"LoneEquals", "=", kErrSyntax, 0},
    {"ComparisonWithoutRight", "x<", kErrSyntax, 0},
    {"UnbalancedOpen", "((((x", kErrSyntax, 0},
    {"UnbalancedClose", "x)))", 0, 3},
    {"StartsWithUnknownCharacter", ";x", kErrSyntax, 0},
    {"LoneBang", "!x", kErrSyntax, 0},
    {"CarriageReturnAtEnd", "x\r", 0, 3},
    {"CarriageReturnEatsNextCharacter", "\rx", kErrSyntax, 0},
    {"NonAsciiAlone", "\xc3\xa9", kErrSyntax, 0},
    {"NonAsciiInName", "a\xff", kErrSyntax, 0},
    {"NonAsciiInNumber", "2\x80", 0, 2},
    {"NonAsciiOperand", "x+\x80", kErrSyntax, 0},
    {"ZeroByteEndsText", std::string("x\0+1", 4), 0, 3},
    {"Identifier79", std::string(79, 'a'), kErrSyntax, 0},
    {"Identifier80", std::string(80, 'a'), kErrSyntax, 0},
    {"Number79", std::string(78, '0') + "1", 0, 1},
    {"Number80", std::string(79, '0') + "1", kErrSyntax, 0},
    {"Longest254", "x" + Repeat("+x", 126) + " ", 0, 127 * 3},
    {"TooLong255", "x" + Repeat("+x", 127), kErrSyntax, 0},
    {"Nested50", std::string(50, '(') + "x" + std::string(50, ')'), 0, 3},
    {"Nested51", std::string(51, '(') + "x" + std::string(51, ')'), kErrSyntax, 0},
    {"Nested126", std::string(126, '(') + "x" + std::string(126, ')'), kErrSyntax, 0},
    {"NestedFunctions50", Repeat("abs(", 50) + "x" + std::string(50, ')'), 0, 3},
    {"NestedFunctions51",
     Repeat("abs(", 25) + "(" + Repeat("abs(", 25) + "x" + std::string(51, ')'),
     kErrSyntax,
     0},
    {"AssignmentChain40", Repeat("x=", 40) + "1", 0, 1},
    {"AssignmentChain126", Repeat("x=", 126) + "1", 0, 1},
    {"NestedSigns", Repeat("-(", 80) + "x" + std::string(80, ')'), kErrSyntax, 0},
};

// Many rows come in pairs on both sides of a limit. A text of 254 characters is accepted: x, 126
// times "+x" and a blank, with the value 127 * 3 = 381 at x = 3. With 255 it is refused.
// Parentheses and function calls share one depth limit, 50 levels being accepted and 51 refused. A
// number may have 79 characters but not 80.
class HostileTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileTest, EndsInValueOrRefusal) {
    const HostileCase& c = GetParam();
    // The same code is expected in both modes, which works because the rows fail by syntax and not
    // by arithmetic. A row with a division by zero would pass the verification and does not belong
    // in this table.
    for (int verify = 0; verify <= 1; ++verify) {
        const Outcome o = Evaluate(c.expression, {}, 3, verify);
        EXPECT_EQ(o.code, c.code) << "verify " << verify;
        // The value is compared for a real evaluation only, since the verification puts 1 in place
        // of computed results.
        if (c.code == 0 && !verify) {
            EXPECT_EQ(o.value, c.value);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileTest, ::testing::ValuesIn(kHostileCases), [](const auto& row) {
    return std::string(row.param.name);
});

// Random text over the characters that matter to the tokeniser: every evaluation ends with a
// finite value or one of the interpreter's error classes.
TEST(InterpretMain, RandomTextEndsInFiniteValueOrKnownError) {
    // The letters can form names such as sqrt, log and fact, and the last two bytes lie outside
    // ASCII, where a signed char is negative.
    const std::string alphabet = "()+-*/^<>=!.,;&_ \t\r\n0123456789eEabcxyzpisqrtlogfact\x80\xff";
    // A fixed seed, so that a text that fails comes up again in the next run of the same build.
    std::mt19937 rng(2385);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    // Both bounds are included: the empty text and one of kMaxExpressionLength characters can
    // occur.
    std::uniform_int_distribution<int> length(0, kMaxExpressionLength);
    for (int i = 0; i < 20000; ++i) {
        std::string text(static_cast<std::size_t>(length(rng)), ' ');
        for (char& ch : text) ch = alphabet[pick(rng)];
        for (int verify = 0; verify <= 1; ++verify) {
            // Three parameters make a, b and c known names, so that fewer texts end at an
            // undefined one.
            const Outcome o = Evaluate(text, {D(2.385), D(-0.731), D(0.5)}, D(1.25), verify);
            if (o.code == 0) {
                // Infinity and NaN must not come back as values; the interpreter has to report
                // them as an error.
                EXPECT_TRUE(std::isfinite(o.value)) << text;
            } else {
                EXPECT_TRUE(o.code == kErrSyntax || o.code == kErrDivideByZero || o.code == kErrOverflow ||
                            o.code == kErrInvalid || o.code == kErrDomain || o.code == kErrSingularity)
                    << o.code << " for " << text;
            }
        }
    }
}

TEST(InterpretMain, KeepsTheCallersFloatingPointFlags) {
    std::feclearexcept(FE_ALL_EXCEPT);
    // The flag stands for an overflow in the caller's earlier work. The evaluation must neither
    // report it as its own, which would replace the 7 by an error, nor clear it.
    std::feraiseexcept(FE_OVERFLOW);
    EXPECT_EQ(Evaluate("a+b*x", {1, 2}, 3).value, 7);
    EXPECT_TRUE(std::fetestexcept(FE_OVERFLOW));
    // Lowers the flag raised above, so that it does not reach the tests that follow.
    std::feclearexcept(FE_ALL_EXCEPT);
}

TEST(InterpretMain, ReportsTheFirstFault) {
    // The division by zero comes first; the factorial of its infinite result never runs.
    EXPECT_EQ(Evaluate("fact(1/0)", {}, 0).code, kErrDivideByZero);
    // With x = 1 both quotients are infinite and their difference would be an invalid operation.
    // The code must be that of the first division.
    EXPECT_EQ(Evaluate("(x/0)-(x/0)", {}, 1).code, kErrDivideByZero);
}

TEST(Tokeniser, RelationalCodesAndPutBackLengths) {
    struct TokenCase {
        const char* text;
        int8_t type;
        const char* token;
        // The number of characters consumed, leading blanks included: "  Sin(x)" gives 2 + 3 = 5.
        int advance;
    };
    // A relational operator is stored as a code, not as its characters: 1 for <, 2 for <=, 3 for
    // >, 4 for >=, 5 for == and 6 for !=. One written with two characters holds its code twice. A
    // single "=" stays as it is, since it means assignment. For "1e+3" the token is "1e" with an
    // advance of 2, so the plus is still there to be read as an operator. Where no token can be
    // formed, as for "!1", the position does not move.
    const TokenCase cases[] = {
        {"<=1", kTokDelimiter, "\x02\x02", 2},
        {"<1", kTokDelimiter, "\x01", 1},
        {">=1", kTokDelimiter, "\x04\x04", 2},
        {">1", kTokDelimiter, "\x03", 1},
        {"==1", kTokDelimiter, "\x05\x05", 2},
        {"!=1", kTokDelimiter, "\x06\x06", 2},
        {"=1", kTokDelimiter, "=", 1},
        {"!1", kTokDelimiter, "", 0},
        {"  Sin(x)", kTokIdentifier, "sin", 5},
        {"2,5+1", kTokNumber, "2,5", 3},
        {"1e-3*x", kTokNumber, "1e-3", 4},
        {"1e+3", kTokNumber, "1e", 2},
        {".x", kTokPending, ".x", 2},
        {"_a", kTokDelimiter, "", 0},
    };
    for (const TokenCase& c : cases) {
        TokenStruct t{};
        // Both pointers start at the same character, so their difference after the call is the
        // length consumed. GetToken reads from the text itself, which therefore has to outlive the
        // structure.
        t.programStart = t.programPos = c.text;
        GetToken(t);
        EXPECT_EQ(t.tokenType, c.type) << c.text;
        EXPECT_STREQ(t.token, c.token) << c.text;
        EXPECT_EQ(t.programPos - t.programStart, c.advance) << c.text;
    }
    TokenStruct end{};
    // Text that holds nothing but blanks must give the end code, just as text that has run out.
    end.programStart = end.programPos = " \t";
    GetToken(end);
    EXPECT_EQ(end.tokenCode, kTokenCodeEnd);
}

TEST(Delimiters, Isdelim2HoldsTheEightOperators) {
    // Runs through the 256 values of a byte, with the upper half as negative numbers, as a signed
    // char holds them.
    for (int c = -128; c < 128; ++c) {
        // Zero is excluded by hand because strchr also finds the terminating zero of its string
        // and would count it as an operator.
        const bool expected = c != 0 && std::strchr("+-/*=!<>", c) != nullptr;
        EXPECT_EQ(isdelim2(static_cast<char>(c)), expected ? 1 : 0) << c;
    }
}

// The compiled form against the interpreter: the same bits or the same error, for every text
// and sample point.
using Bits = std::conditional_t<sizeof(DATATYPE) == 4, uint32_t, uint64_t>;

// The counterpart of Evaluate for the compiled form. Compile stands outside the try block: a
// faulty text is expected to compile too and to raise its error in Evaluate, so an ErrorInfo from
// Compile would fail the test.
Outcome EvaluateCompiled(const std::string& text, const std::vector<DATATYPE>& params, DATATYPE x) {
    CompiledExpression c;
    c.Compile(text, static_cast<int>(params.size()));
    Outcome o;
    // A compiled form belongs to one text and one parameter count, because the count decides which
    // names are known.
    if (!c.CompiledFor(text, static_cast<int>(params.size()))) {
        o.code = -1;  // not compiled: a failure of its own
        return o;
    }
    try {
        o.value = c.Evaluate(params.data(), x);
    } catch (const ErrorInfo& e) {
        o.code = e.code;
        o.detail = e.detail;
        o.value = 0;
    }
    return o;
}

// Random well-formed expressions over every operator and function, so the comparison reaches the
// arithmetic and not only the syntax errors.
std::string RandomExpression(std::mt19937& rng, int depth) {
    // Some atoms are chosen for their effect: 0 leads to divisions by zero and singularities, the
    // square of 1e30 is too large for a float, "2x" ends the expression early, and "1e+3" is read
    // as a sum.
    static const char* const kAtoms[] = {
        "x", "a", "b", "c", "pi", "2.385", "0.5", "1e-3", "3", "0", "1e30", "2x", "1e+3"};
    static const char* const kOperators[] = {"+", "-", "*", "/", "^", "<", "<=", ">", ">=", "==", "!="};
    static const char* const kFunctions[] = {"sqrt",
                                             "abs",
                                             "exp",
                                             "log",
                                             "ln",
                                             "log10",
                                             "tan",
                                             "cos",
                                             "sin",
                                             "atan",
                                             "acos",
                                             "asin",
                                             "sinh",
                                             "cosh",
                                             "tanh",
                                             "fact"};
    // Gives a number from 0 to n - 1, both included, so it can serve directly as an index. n must
    // be at least 1.
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    // At depth 0 an atom is forced, which ends the recursion. Otherwise pick gives 0 to 6, and as
    // both 5 and 6 fall to the default, binary operators are drawn twice as often as any other
    // kind.
    const int kind = depth <= 0 ? 0 : pick(7);
    switch (kind) {
        case 0:
            return kAtoms[pick(std::size(kAtoms))];
        case 1:
            return "(" + RandomExpression(rng, depth - 1) + ")";
        case 2:
            return "-" + RandomExpression(rng, depth - 1);
        case 3:
            return std::string(kFunctions[pick(std::size(kFunctions))]) + "(" +
                   RandomExpression(rng, depth - 1) + ")";
        case 4:
            return std::string("abc"[pick(3)], 1) + "=" + RandomExpression(rng, depth - 1);
        default:
            // No parentheses are added around the two halves, so the parser's precedence decides
            // the grouping: "a+b" joined to "x" by a "*" reads as a + (b*x).
            return RandomExpression(rng, depth - 1) + kOperators[pick(std::size(kOperators))] +
                   RandomExpression(rng, depth - 1);
    }
}

// Gathers the hand-written texts first and fills up with random ones. The expected results of the
// tables are left behind, since here the interpreter supplies them.
std::vector<std::string> DifferentialTexts() {
    std::vector<std::string> texts;
    for (const EvalCase& c : kEvalCases) texts.push_back(c.expression);
    for (const VerifyCase& c : kVerifyCases) texts.push_back(c.expression);
    for (const HostileCase& c : kHostileCases) texts.push_back(c.expression);
    // Texts in which the order of events matters. In "x/0+sin x" the division comes before the
    // syntax error, and both forms must report the same one. In others a comparison precedes the
    // error, a name is assigned and read again, or a long run of letters follows a domain error.
    for (const char* t :
         {"(x<1)*fact(20)",
          "(x<1)+sqrt(-1)",
          "(x<1)+1e39",
          "x=x*2+x",
          "(a=x)+a*a",
          "x/0+sin x",
          "sqrt(-1)aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
          "sqrt(-1)+aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})
        texts.push_back(t);
    std::mt19937 rng(731);
    // The loop counts accepted texts, so dropping those that are too long does not make the list
    // shorter; it ends at 4000.
    while (texts.size() < 4000) {
        std::string t = RandomExpression(rng, 6);
        // A longer text would be refused for its length alone and compare nothing else.
        if (t.size() <= static_cast<std::size_t>(kMaxExpressionLength)) texts.push_back(std::move(t));
    }
    return texts;
}

TEST(CompiledExpression, MatchesTheInterpreterBitForBitAndErrorForError) {
    const DATATYPE kNaN = std::numeric_limits<DATATYPE>::quiet_NaN();
    // Zero brings out the singularities, the negative values the domain errors, 1e30 and the
    // maximum the overflows, and NaN the comparisons that raise the invalid flag.
    const DATATYPE xs[] = {0, 1, D(-0.731), D(2.385), D(1e30), D(-1e-30), Limits::max(), kNaN};
    // The empty list makes a, b and c unknown names, so the same text also takes the path of a
    // syntax error.
    const std::vector<std::vector<DATATYPE>> paramSets = {
        {}, {D(2.385), D(-0.731), D(0.5)}, {0, 0, 0}, {kNaN, 1, 2}};
    int compared = 0, values = 0;
    // 4000 texts with 4 parameter sets and 8 values of x make 128000 comparisons.
    for (const std::string& text : DifferentialTexts()) {
        for (const std::vector<DATATYPE>& params : paramSets) {
            for (const DATATYPE x : xs) {
                const Outcome interpreted = Evaluate(text, params, x);
                const Outcome compiled = EvaluateCompiled(text, params, x);
                ++compared;
                // ASSERT ends the test at the first difference; with EXPECT one broken operator
                // could print thousands of messages.
                ASSERT_EQ(compiled.code, interpreted.code) << text << " at x = " << x;
                ASSERT_EQ(compiled.detail, interpreted.detail) << text;
                if (interpreted.code == 0) {
                    ++values;
                    // The bits are compared because == takes 0 and -0 as equal, and a lost sign of
                    // zero would go unnoticed.
                    ASSERT_EQ(std::bit_cast<Bits>(compiled.value), std::bit_cast<Bits>(interpreted.value))
                        << text << " at x = " << x;
                }
            }
        }
    }
    // The table must reach the arithmetic, not only the refusals.
    EXPECT_GT(values, compared / 4);
}

TEST(CompiledExpression, KeepsTheCallersFloatingPointFlags) {
    CompiledExpression c;
    std::feclearexcept(FE_ALL_EXCEPT);
    // Raised before Compile, so that compiling as well as evaluating must leave the flag alone.
    std::feraiseexcept(FE_INVALID);
    c.Compile("a+b*x", 2);
    const DATATYPE p[] = {1, 2};
    EXPECT_EQ(c.Evaluate(p, 3), 7);
    EXPECT_TRUE(std::fetestexcept(FE_INVALID));
    std::feclearexcept(FE_ALL_EXCEPT);
}

// The compiled form tests the status once at the end and starts again step by step when a fault
// or an error turns up: whatever the caller's flags, it leaves them as the interpreter does, after
// a value as after each kind of error (a fault, a library error after a fault, a recorded error,
// fact's overflow after a comparison with NaN).
TEST(CompiledExpression, LeavesTheFlagsAsTheInterpreterDoes) {
    const DATATYPE kNaN = std::numeric_limits<DATATYPE>::quiet_NaN();
    // From no flag to all of them. Inexact and underflow are included although they are not
    // errors, because they too must come out the same from both forms.
    const int kCallerFlags[] = {
        0, FE_INEXACT, FE_INVALID, FE_DIVBYZERO | FE_UNDERFLOW, FE_OVERFLOW | FE_INEXACT, FE_ALL_EXCEPT};
    const char* const kTexts[] = {"a*exp(b*x)",
                                  "a+b*x",
                                  "x/0+sqrt(-1)",
                                  "(x<a)+sqrt(-1)",
                                  "(x<a)<fact(c)",
                                  "exp(100)*0",
                                  "1e-30*1e-30",
                                  "a+(",
                                  "(x<a)+(",
                                  "x^0.5+log(0)",
                                  "fact(13)",
                                  "a*1e30*1e30"};
    // c is 13 so that fact(c) overflows, since 13! does not fit in 32 bits.
    const std::vector<DATATYPE> params = {D(2.5), D(0.4), 13};
    for (const char* text : kTexts) {
        // An ordinary value, a negative one that has no real power of 0.5, and NaN, which makes
        // "x<a" raise the invalid flag.
        for (const DATATYPE x : {D(1.25), D(-3), kNaN}) {
            for (const int caller : kCallerFlags) {
                std::feclearexcept(FE_ALL_EXCEPT);
                // feraiseexcept only adds flags, hence the clearing before it. Raising overflow
                // may set inexact as well; the same two calls precede the compiled run, so both
                // forms start from the same state.
                std::feraiseexcept(caller);
                const Outcome interpreted = Evaluate(text, params, x);
                // Read at once, before other floating-point work can change the flags.
                const int afterInterpreter = std::fetestexcept(FE_ALL_EXCEPT);

                // Compiled before the caller's flags are set again, so that the flags read below
                // show the effect of Evaluate alone. EvaluateCompiled does both in one call and
                // could not separate them.
                CompiledExpression c;
                c.Compile(text, static_cast<int>(params.size()));
                ASSERT_TRUE(c.CompiledFor(text, static_cast<int>(params.size()))) << text;
                std::feclearexcept(FE_ALL_EXCEPT);
                std::feraiseexcept(caller);
                Outcome compiled;
                try {
                    compiled.value = c.Evaluate(params.data(), x);
                } catch (const ErrorInfo& e) {
                    compiled.code = e.code;
                    compiled.detail = e.detail;
                    compiled.value = 0;
                }
                const int afterCompiled = std::fetestexcept(FE_ALL_EXCEPT);
                // The flags are saved by now and are cleared before the checks, so nothing raised
                // here reaches the next round.
                std::feclearexcept(FE_ALL_EXCEPT);

                EXPECT_EQ(compiled.code, interpreted.code) << text << " at x = " << x << ", flags " << caller;
                EXPECT_EQ(compiled.detail, interpreted.detail) << text;
                // This holds after an error too, because both sides then set the value to 0.
                EXPECT_EQ(std::bit_cast<Bits>(compiled.value), std::bit_cast<Bits>(interpreted.value))
                    << text << " at x = " << x;
                EXPECT_EQ(afterCompiled, afterInterpreter) << text << " at x = " << x << ", flags " << caller;
            }
        }
    }
}

// A comparison with NaN raises the invalid flag, which the next arithmetic step would report; an
// error before that step (a syntax error, a number or a factorial too large) must not leave it
// raised for the caller (found by fuzzing).
TEST(Errors, AnErrorLeavesNoFaultFlagRaised) {
    const DATATYPE kNaN = std::numeric_limits<DATATYPE>::quiet_NaN();
    // Inexact and underflow are left out, as ordinary rounding raises them without any error.
    constexpr int kFaults = FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID;
    const struct {
        const char* text;
        int code;
    } kCases[] = {
        {"(x<1)*fact", kErrSyntax},
        {"(x>=1)+(", kErrSyntax},
        {"(x>x)-cos", kErrSyntax},
        {"(x<1)<1e391a*exp(-b*x)", kErrOverflow},
        {"(x<1)+fact(a)", kErrOverflow},  // a = 13
    };
    for (const auto& c : kCases) {
        for (int verify = 0; verify <= 1; ++verify) {
            if (verify && c.code != kErrSyntax) continue;  // the verification computes no function
            // Cleared before each run, so a flag found afterwards was raised by this evaluation.
            std::feclearexcept(FE_ALL_EXCEPT);
            EXPECT_EQ(Evaluate(c.text, {13, 1}, kNaN, verify).code, c.code) << c.text;
            EXPECT_EQ(std::fetestexcept(kFaults), 0) << c.text << " verify " << verify;
        }
        std::feclearexcept(FE_ALL_EXCEPT);
        // Compiles and evaluates in one call, so a flag left by either stage is found by the next
        // check.
        EXPECT_EQ(EvaluateCompiled(c.text, {13, 1}, kNaN).code, c.code) << c.text;
        EXPECT_EQ(std::fetestexcept(kFaults), 0) << c.text << " compiled";
    }
}

}  // namespace
}  // namespace velmora
