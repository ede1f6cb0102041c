// The expression interpreter: tokeniser, recursive-descent grammar and built-in functions.
//
// Every intermediate value is stored as DATATYPE; the functions are computed by the checked
// double-precision math library and rounded. Each arithmetic step is followed by a test of the
// floating-point flags, so the first fault of an evaluation is the one reported.
#include "usermodel/parser.h"

#include <cfenv>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string_view>

#include "errors/checkedmath.h"
#include "errors/error.h"
#include "errors/fpcheck.h"
#include "platform/profile.h"
#include "usermodel/usermod.h"

namespace velmora {

namespace {

// Every syntax error has the one code; the situations are not told apart.
[[noreturn]] void SyntaxError() {
    ThrowError(kErrSyntax);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Characters that end a number or a name. Anything else, letters and bytes outside 7-bit ASCII
// included, continues the token: 2x is one number token.
bool IsDelimiter(char c) {
    return c == '\0' || c == '\t' || c == '\r' || std::strchr(" !<>;+-/*^=()", c) != nullptr;
}

// A value leaves an arithmetic step only after the flags were tested. Not inlined, so the value
// is computed before the test.
[[gnu::noinline]] DATATYPE Checked(DATATYPE v) {
    CheckFPFlags();
    return v;
}

DATATYPE Round(double v) {
    return Checked(static_cast<DATATYPE>(v));
}

bool IsOperator(const TokenStruct& t, char op) {
    return t.tokenType == kTokDelimiter && t.token[0] == op && t.token[1] == '\0';
}

// Relational codes of the tokeniser: 1 "<", 2 "<=", 3 ">", 4 ">=", 5 "==", 6 "!=".
int RelationalCode(const TokenStruct& t) {
    const char c = t.token[0];
    return t.tokenType == kTokDelimiter && c >= 1 && c <= 6 ? c : 0;
}

// Puts the current token back: the scan moves back by its length.
void PutBack(TokenStruct& t) {
    t.programPos -= std::strlen(t.token);
}

int FindFunction(const TokenStruct& t, const char* name) {
    for (int i = 0; t.functions[i].name[0]; ++i)
        if (std::strcmp(t.functions[i].name, name) == 0) return i;
    return -1;
}

VariableEntry* FindVariable(TokenStruct& t, const char* name) {
    for (int i = 0; i < t.variableCount; ++i)
        if (std::strcmp(t.variables[i].name, name) == 0) return &t.variables[i];
    return nullptr;
}

// number: the longest decimal prefix of the token (1e-3, 2x -> 2, 1e -> 1), rounded to DATATYPE.
DATATYPE NumberValue(const char* token) {
    double v = 0;
    ReadLeadingNumber(token, v);
    if (std::isinf(v)) ThrowError(kErrOverflow);
    return Round(v);
}

// Bounds the recursion: each parenthesis (a function's argument included) enters here. Chains of
// assignments need no guard: 254 characters hold at most 127 of them.
class DepthGuard {
  public:
    explicit DepthGuard(TokenStruct& t) : t_(t) {
        if (++t_.depth > kMaxNestingDepth) SyntaxError();
    }
    ~DepthGuard() { --t_.depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

  private:
    TokenStruct& t_;
};

void EvalAssignment(TokenStruct& t, DATATYPE& value);
void EvalPrimary(TokenStruct& t, DATATYPE& value);

// atom := function primary | variable | number
// Anything else (a "." token, an operator, the end or an unrecognised character where an operand
// is due) is a syntax error: an expression never yields a missing operand.
void EvalAtom(TokenStruct& t, DATATYPE& value) {
    switch (t.tokenType) {
        case kTokIdentifier: {
            const int f = FindFunction(t, t.token);
            if (f >= 0) {
                value = t.functions[f].eval(t);
                return;
            }
            const VariableEntry* v = FindVariable(t, t.token);
            if (!v) SyntaxError();
            value = v->value;
            GetToken(t);
            return;
        }
        case kTokNumber:
            value = NumberValue(t.token);
            GetToken(t);
            return;
        default:
            SyntaxError();
    }
}

// primary := "(" assignment ")" | atom
void EvalPrimary(TokenStruct& t, DATATYPE& value) {
    if (!IsOperator(t, '(')) {
        EvalAtom(t, value);
        return;
    }
    const DepthGuard guard(t);
    GetToken(t);
    EvalAssignment(t, value);
    if (!IsOperator(t, ')')) SyntaxError();
    GetToken(t);
}

// unary := [ "+" | "-" ] primary
// The sign binds tighter than "^": -2^2 is (-2)^2 = 4.
void EvalUnary(TokenStruct& t, DATATYPE& value) {
    char sign = 0;
    if (IsOperator(t, '+') || IsOperator(t, '-')) {
        sign = t.token[0];
        GetToken(t);
    }
    EvalPrimary(t, value);
    if (sign == '-') value = -value;
}

// power := unary { "^" unary }
// Left-associative: 2^3^2 is (2^3)^2 = 64.
void EvalPower(TokenStruct& t, DATATYPE& value) {
    EvalUnary(t, value);
    while (IsOperator(t, '^')) {
        GetToken(t);
        DATATYPE right = 0;
        EvalUnary(t, right);
        value = t.verify ? DATATYPE(1) : Round(checked::pow(value, right));
    }
}

// multiplicative := power { ("*" | "/") power }
void EvalMultiplicative(TokenStruct& t, DATATYPE& value) {
    EvalPower(t, value);
    while (IsOperator(t, '*') || IsOperator(t, '/')) {
        const char op = t.token[0];
        GetToken(t);
        DATATYPE right = 0;
        EvalPower(t, right);
        value = t.verify ? DATATYPE(1) : Checked(op == '*' ? value * right : value / right);
    }
}

// additive := multiplicative { ("+" | "-") multiplicative }
void EvalAdditive(TokenStruct& t, DATATYPE& value) {
    EvalMultiplicative(t, value);
    while (IsOperator(t, '+') || IsOperator(t, '-')) {
        const char op = t.token[0];
        GetToken(t);
        DATATYPE right = 0;
        EvalMultiplicative(t, right);
        value = t.verify ? DATATYPE(1) : Checked(op == '+' ? value + right : value - right);
    }
}

// relational := additive [ ("<" | "<=" | ">" | ">=" | "==" | "!=") additive ]
// One comparison only: a<b<c compares a and b and leaves "<c" unread.
void EvalRelational(TokenStruct& t, DATATYPE& value) {
    EvalAdditive(t, value);
    const int code = RelationalCode(t);
    if (!code) return;
    GetToken(t);
    DATATYPE right = 0;
    EvalAdditive(t, right);
    bool holds = false;
    switch (code) {
        case 1:
            holds = value < right;
            break;
        case 2:
            holds = value <= right;
            break;
        case 3:
            holds = value > right;
            break;
        case 4:
            holds = value >= right;
            break;
        case 5:
            holds = value == right;
            break;
        case 6:
            holds = value != right;
            break;
    }
    value = holds ? DATATYPE(1) : DATATYPE(0);
}

// assignment := variable "=" assignment | relational
// Right-associative; the value of an assignment is the value stored.
void EvalAssignment(TokenStruct& t, DATATYPE& value) {
    if (t.tokenType == kTokIdentifier && is_var(t.token, t)) {
        char name[sizeof t.token];
        std::strcpy(name, t.token);
        GetToken(t);
        if (IsOperator(t, '=')) {
            GetToken(t);
            EvalAssignment(t, value);
            FindVariable(t, name)->value = value;
            return;
        }
        PutBack(t);
        std::strcpy(t.token, name);
        t.tokenType = kTokIdentifier;
        t.tokenCode = 0;
    }
    EvalRelational(t, value);
}

// statement := assignment, then the last token is put back (what follows it is ignored).
void EvalStatement(TokenStruct& t, DATATYPE& value) {
    GetToken(t);
    EvalAssignment(t, value);
    PutBack(t);
}

// A function's argument: "(" assignment ")", parsed as a primary.
DATATYPE ReadArgument(TokenStruct& t) {
    GetToken(t);
    if (!IsOperator(t, '(')) SyntaxError();
    DATATYPE v = 0;
    EvalPrimary(t, v);
    return v;
}

// fact(v) = 1 * 2 * ... * n with n = v truncated toward zero; n <= 0 gives 1. The product is a
// 32-bit integer, which holds n <= 12; beyond that the value does not exist as the program
// defines it, and the function reports an overflow instead of a wrapped product. The argument
// is tested before any conversion, so a huge argument never becomes a huge loop.
DATATYPE Factorial(DATATYPE v) {
    constexpr DATATYPE kLargest = 12;  // 12! = 479001600 < 2^31 <= 13!
    if (std::isnan(v)) return v;
    if (v < 1) return 1;
    if (v >= kLargest + 1) ThrowError(kErrOverflow, "fact");
    const int n = static_cast<int>(v);
    int32_t product = 1;
    for (int k = 2; k <= n; ++k) product *= k;
    return static_cast<DATATYPE>(product);
}

double Fabs(double v) {
    return std::fabs(v);
}

// A function of the math library: the argument is computed, then F in double precision, rounded.
template <double (*F)(double)>
DATATYPE Apply(TokenStruct& t) {
    return Round(F(ReadArgument(t)));
}

DATATYPE FnFact(TokenStruct& t) {
    return Factorial(ReadArgument(t));
}

// Verification: the argument is parsed with the verification rules, the function yields 1.0.
DATATYPE FnVerify(TokenStruct& t) {
    ReadArgument(t);
    return 1;
}

// clang-format off
constexpr FunctionEntry kFunctions[] = {
    {"sqrt", Apply<checked::sqrt>}, {"abs", Apply<Fabs>},       {"exp", Apply<checked::exp>},
    {"log", Apply<checked::log>},   {"ln", Apply<checked::log>}, {"log10", Apply<checked::log10>},
    {"tan", Apply<checked::tan>},   {"cos", Apply<checked::cos>}, {"sin", Apply<checked::sin>},
    {"atan", Apply<checked::atan>}, {"acos", Apply<checked::acos>}, {"asin", Apply<checked::asin>},
    {"sinh", Apply<checked::sinh>}, {"cosh", Apply<checked::cosh>}, {"tanh", Apply<checked::tanh>},
    {"fact", FnFact},               {"", nullptr},
};
// clang-format on

// clang-format off
constexpr FunctionEntry kVerifyFunctions[] = {
    {"sqrt", FnVerify}, {"abs", FnVerify},   {"exp", FnVerify},  {"log", FnVerify},
    {"ln", FnVerify},   {"log10", FnVerify}, {"tan", FnVerify},  {"cos", FnVerify},
    {"sin", FnVerify},  {"atan", FnVerify},  {"acos", FnVerify}, {"asin", FnVerify},
    {"sinh", FnVerify}, {"cosh", FnVerify},  {"tanh", FnVerify}, {"fact", FnVerify},
    {"", nullptr},
};
// clang-format on
static_assert(std::size(kFunctions) == 17 && std::size(kVerifyFunctions) == 17);

constexpr KeywordEntry kKeywords[] = {{"", 0}};

// The caller's floating-point flags survive an evaluation: they are set aside on entry, so the
// evaluation tests only its own faults, and put back after a clean evaluation.
class SavedFPFlags {
  public:
    SavedFPFlags() { std::fegetexceptflag(&saved_, FE_ALL_EXCEPT); }
    void Restore() const { std::fesetexceptflag(&saved_, FE_ALL_EXCEPT); }

  private:
    std::fexcept_t saved_{};
};

}  // namespace

int is_var(const char* name, TokenStruct& t) {
    return FindVariable(t, name) ? 1 : 0;
}

int isdelim2(char c) {
    return c != '\0' && std::strchr("+-/*=!<>", c) != nullptr ? 1 : 0;
}

// token := relational | operator | number | identifier | (nothing)
void GetToken(TokenStruct& t) {
    t.token[0] = '\0';
    t.tokenType = kTokDelimiter;
    t.tokenCode = 0;
    const char*& p = t.programPos;

    while (IsBlank(*p)) ++p;
    // A carriage return goes with the character after it (the line feed) and the blanks after.
    if (*p == '\r') {
        ++p;
        if (*p) ++p;
        while (IsBlank(*p)) ++p;
    }
    if (*p == '\0') {
        t.tokenCode = kTokenCodeEnd;
        return;
    }

    // Relational operators become one-character codes, a two-character one written twice so that
    // putting it back moves back over both characters.
    auto relational = [&](char code, int length) {
        t.token[0] = code;
        t.token[1] = length == 2 ? code : '\0';
        t.token[2] = '\0';
        p += length;
    };
    const bool equalsNext = p[1] == '=';
    switch (*p) {
        case '<':
            return equalsNext ? relational(2, 2) : relational(1, 1);
        case '>':
            return equalsNext ? relational(4, 2) : relational(3, 1);
        case '=':
            if (equalsNext) return relational(5, 2);
            break;
        case '!':
            if (equalsNext) return relational(6, 2);
            return;  // a lone "!" is not recognised
        default:
            break;
    }
    if (std::strchr("+-*^/()=", *p)) {
        t.token[0] = *p++;
        t.token[1] = '\0';
        return;
    }

    int n = 0;
    auto copy = [&] {
        if (n == kMaxTokenLength) SyntaxError();
        t.token[n++] = *p++;
    };
    if (IsDigit(*p) || *p == '.') {
        while (!IsDelimiter(*p)) copy();
        // The sign of an exponent: 1e-3. A "+" is not taken, so 1e+3 reads as 1 followed by +3.
        if (*p == '-' && n > 0 && (t.token[n - 1] == 'e' || t.token[n - 1] == 'E')) {
            copy();
            while (!IsDelimiter(*p)) copy();
        }
        t.token[n] = '\0';
        t.tokenType = t.token[0] == '.' && !IsDigit(t.token[1]) ? kTokPending : kTokNumber;
        return;
    }
    if (IsLetter(*p)) {
        while (!IsDelimiter(*p)) copy();
        t.token[n] = '\0';
        ToLower(t.token);
        t.tokenType = kTokIdentifier;
        for (const KeywordEntry* k = t.keywords; k && k->name[0]; ++k)
            if (std::strcmp(k->name, t.token) == 0) {
                t.tokenType = kTokKeyword;
                t.tokenCode = k->code;
            }
        return;
    }
    // Any other character (";", ",", "_", bytes outside 7-bit ASCII): an empty token, and the scan
    // stays where it is. The statement ends there.
}

int InterpretMain(
    UserModel& model, const DATATYPE* params, DATATYPE x, DATATYPE* result, unsigned char verify) {
    const std::string& text = model.expression;
    if (text.size() > static_cast<std::size_t>(kMaxExpressionLength)) SyntaxError();
    int nParams = model.ParamCount();
    if (!params) nParams = 0;

    // y receives the result; then x, pi, the parameters a, b, ... and an unsearched end marker.
    VariableEntry variables[kMaxUserParams + 4] = {};
    std::strcpy(variables[0].name, "y");
    std::strcpy(variables[1].name, "x");
    variables[1].value = x;
    std::strcpy(variables[2].name, "pi");
    variables[2].value = static_cast<DATATYPE>(std::numbers::pi);
    for (int k = 0; k < nParams; ++k) {
        variables[3 + k].name[0] = static_cast<char>('a' + k);
        variables[3 + k].value = params[k];
    }

    // The statement "y=EXPR;". The text ends at its first zero byte, as a C string does.
    char statement[kMaxExpressionLength + 20];
    const std::size_t length = std::strlen(text.c_str());
    std::memcpy(statement, "y=", 2);
    std::memcpy(statement + 2, text.c_str(), length);
    std::memcpy(statement + 2 + length, ";", 2);

    TokenStruct t{};
    t.functions = verify ? kVerifyFunctions : kFunctions;
    t.variables = variables;
    t.variableCount = static_cast<int16_t>(nParams + 3);
    t.keywords = kKeywords;
    t.programStart = t.programPos = statement;
    t.verify = verify ? 1 : 0;

    const SavedFPFlags callerFlags;
    ClearFPFlags();
    DATATYPE value = 0;
    EvalStatement(t, value);
    CheckFPFlags();
    *result = variables[0].value;
    callerFlags.Restore();
    return 0;
}

}  // namespace velmora
