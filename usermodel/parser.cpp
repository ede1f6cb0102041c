// The expression interpreter: tokeniser, recursive-descent grammar and built-in functions.
//
// Every intermediate value is stored as DATATYPE; the functions are computed by the checked
// double-precision math library and rounded. Each arithmetic step is followed by a test of the
// floating-point flags, so the first fault of an evaluation is the one reported. The same parser,
// run once with a program attached, records those steps for the compiled form.
#include "usermodel/parser.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <exception>
#include <numbers>
#include <string_view>

#include "errors/checkedmath.h"
#include "errors/error.h"
#include "errors/fpcheck.h"
#include "errors/fpstatus.h"
#include "platform/numbertext.h"
#include "platform/profile.h"
#include "usermodel/usermod.h"

#if defined(__SSE2_MATH__) && (defined(__x86_64__) || defined(__i386__))
#define VELMORA_SSE_ARITHMETIC 1
#endif

namespace velmora {

namespace {

// Every syntax error has the one code; the situations are not told apart.
// A syntax error at character position (0-based) of the expression.
[[noreturn]] void SyntaxErrorAt(std::ptrdiff_t position) {
    ErrorInfo e;
    e.code = kErrSyntax;
    e.position = static_cast<int32_t>(position);
    throw e;
}

// A syntax error at the token t is reading, as a place in the expression: the statement the
// interpreter reads is "y=EXPR;", so the expression starts 2 characters in, and an error at the
// final ';' lies at the expression's end.
[[noreturn]] void SyntaxError(const TokenStruct& t) {
    constexpr std::ptrdiff_t kStatementPrefix = 2;
    const std::ptrdiff_t at = t.tokenStart && t.programStart ? t.tokenStart - t.programStart : 0;
    SyntaxErrorAt(at > kStatementPrefix ? at - kStatementPrefix : 0);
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

// l + r and l * r with l as the instruction's first operand: of two NaN operands the result is
// l's, whichever operand order the compiler would pick in each place, so the interpreter and the
// compiled form agree on the NaN's sign and payload as well.
inline DATATYPE Plus(DATATYPE l, DATATYPE r) {
#if defined(VELMORA_SSE_ARITHMETIC)
    if constexpr (sizeof(DATATYPE) == sizeof(float)) {
        asm("addss %1, %0" : "+x"(l) : "x"(r));
    } else {
        asm("addsd %1, %0" : "+x"(l) : "x"(r));
    }
    return l;
#else
    return l + r;
#endif
}

inline DATATYPE Times(DATATYPE l, DATATYPE r) {
#if defined(VELMORA_SSE_ARITHMETIC)
    if constexpr (sizeof(DATATYPE) == sizeof(float)) {
        asm("mulss %1, %0" : "+x"(l) : "x"(r));
    } else {
        asm("mulsd %1, %0" : "+x"(l) : "x"(r));
    }
    return l;
#else
    return l * r;
#endif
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

void Emit(TokenStruct& t, CompiledOp::Code code, int arg = 0) {
    t.program->push_back({code, static_cast<int8_t>(arg), 0, nullptr, nullptr, nullptr});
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
        if (++t_.depth > kMaxNestingDepth) SyntaxError(t_);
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
            if (!v) SyntaxError(t);
            if (t.program) {
                Emit(t, CompiledOp::kLoad, static_cast<int>(v - t.variables));
            } else {
                value = v->value;
            }
            GetToken(t);
            return;
        }
        case kTokNumber:
            if (t.program) {
                t.program->push_back(
                    {CompiledOp::kConst, 0, NumberValue(t.token), nullptr, nullptr, nullptr});
            } else {
                value = NumberValue(t.token);
            }
            GetToken(t);
            return;
        default:
            SyntaxError(t);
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
    if (!IsOperator(t, ')')) SyntaxError(t);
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
    if (sign != '-') return;
    if (t.program) {
        Emit(t, CompiledOp::kNeg);
    } else {
        value = -value;
    }
}

// power := unary { "^" unary }
// Left-associative: 2^3^2 is (2^3)^2 = 64.
void EvalPower(TokenStruct& t, DATATYPE& value) {
    EvalUnary(t, value);
    while (IsOperator(t, '^')) {
        GetToken(t);
        DATATYPE right = 0;
        EvalUnary(t, right);
        if (t.program) {
            Emit(t, CompiledOp::kPow);
        } else {
            value = t.verify ? DATATYPE(1) : Round(checked::pow(value, right));
        }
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
        if (t.program) {
            Emit(t, op == '*' ? CompiledOp::kMul : CompiledOp::kDiv);
        } else {
            value = t.verify ? DATATYPE(1) : Checked(op == '*' ? Times(value, right) : value / right);
        }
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
        if (t.program) {
            Emit(t, op == '+' ? CompiledOp::kAdd : CompiledOp::kSub);
        } else {
            value = t.verify ? DATATYPE(1) : Checked(op == '+' ? Plus(value, right) : value - right);
        }
    }
}

DATATYPE Compare(int code, DATATYPE left, DATATYPE right) {
    bool holds = false;
    switch (code) {
        case 1:
            holds = left < right;
            break;
        case 2:
            holds = left <= right;
            break;
        case 3:
            holds = left > right;
            break;
        case 4:
            holds = left >= right;
            break;
        case 5:
            holds = left == right;
            break;
        case 6:
            holds = left != right;
            break;
    }
    return holds ? DATATYPE(1) : DATATYPE(0);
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
    if (t.program) {
        Emit(t, CompiledOp::kCompare, code);
    } else {
        value = Compare(code, value, right);
    }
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
            VariableEntry* v = FindVariable(t, name);
            if (t.program) {
                Emit(t, CompiledOp::kStore, static_cast<int>(v - t.variables));
            } else {
                v->value = value;
            }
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
    if (!IsOperator(t, '(')) SyntaxError(t);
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

// A function of the math library, computed in double precision and rounded.
template <double (*F)(double)>
DATATYPE Math(DATATYPE v) {
    return Round(F(v));
}

// The same value without the status test, for the compiled form's single test at the end.
template <double (*F)(double)>
DATATYPE MathUntested(DATATYPE v) {
    return static_cast<DATATYPE>(F(v));
}

// A built-in function: its argument, then M of it (recorded when compiling, with U, M's value
// without the status test).
template <DATATYPE (*M)(DATATYPE), DATATYPE (*U)(DATATYPE), double (*F)(double) = nullptr>
DATATYPE Apply(TokenStruct& t) {
    const DATATYPE argument = ReadArgument(t);
    if (!t.program) return M(argument);
    t.program->push_back({CompiledOp::kCall, 0, 0, M, U, F});
    return 0;
}

template <double (*F)(double)>
DATATYPE Library(TokenStruct& t) {
    return Apply<Math<F>, MathUntested<F>, F>(t);
}

// Verification: the argument is parsed with the verification rules, the function yields 1.0.
DATATYPE FnVerify(TokenStruct& t) {
    ReadArgument(t);
    return 1;
}

// clang-format off
constexpr FunctionEntry kFunctions[] = {
    {"sqrt", Library<checked::sqrt>}, {"abs", Library<AbsoluteValue>},
    {"exp", Library<checked::exp>},   {"log", Library<checked::log>},
    {"ln", Library<checked::log>},    {"log10", Library<checked::log10>},
    {"tan", Library<checked::tan>},   {"cos", Library<checked::cos>},
    {"sin", Library<checked::sin>},   {"atan", Library<checked::atan>},
    {"acos", Library<checked::acos>}, {"asin", Library<checked::asin>},
    {"sinh", Library<checked::sinh>}, {"cosh", Library<checked::cosh>},
    {"tanh", Library<checked::tanh>}, {"fact", Apply<Factorial, Factorial>},
    {"", nullptr},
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

// Clears the flags when an error leaves the evaluation: one raised before an error that is no fault
// of its own (a comparison with NaN, then a syntax error or a number too large) goes with the error,
// as a fault's own flags do.
class ClearFlagsOnError {
  public:
    ClearFlagsOnError() = default;
    ~ClearFlagsOnError() {
        if (std::uncaught_exceptions() > pending_) ClearFPFlags();
    }
    ClearFlagsOnError(const ClearFlagsOnError&) = delete;
    ClearFlagsOnError& operator=(const ClearFlagsOnError&) = delete;

  private:
    int pending_ = std::uncaught_exceptions();
};

}  // namespace

double AbsoluteValue(double v) {
    return std::fabs(v);
}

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
    t.tokenStart = p;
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
        if (n == kMaxTokenLength) SyntaxError(t);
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

namespace {

// The tables and the statement text of one run.
struct Run {
    VariableEntry variables[kMaxUserParams + 4] = {};
    char statement[kMaxExpressionLength + 20] = {};
    TokenStruct t{};

    // text holds at most kMaxExpressionLength characters; params may be null while compiling.
    Run(const std::string& text, int nParams, const DATATYPE* params, DATATYPE x, bool verify) {
        // y receives the result; then x, pi, the parameters a, b, ... and an unsearched end marker.
        std::strcpy(variables[0].name, "y");
        std::strcpy(variables[1].name, "x");
        variables[1].value = x;
        std::strcpy(variables[2].name, "pi");
        variables[2].value = static_cast<DATATYPE>(std::numbers::pi);
        for (int k = 0; k < nParams; ++k) {
            variables[3 + k].name[0] = static_cast<char>('a' + k);
            variables[3 + k].value = params ? params[k] : DATATYPE(0);
        }

        // The statement "y=EXPR;". The text ends at its first zero byte, as a C string does.
        const std::size_t length = std::strlen(text.c_str());
        std::memcpy(statement, "y=", 2);
        std::memcpy(statement + 2, text.c_str(), length);
        std::memcpy(statement + 2 + length, ";", 2);

        t.functions = verify ? kVerifyFunctions : kFunctions;
        t.variables = variables;
        t.variableCount = static_cast<int16_t>(nParams + 3);
        t.keywords = kKeywords;
        t.programStart = t.programPos = statement;
        t.verify = verify ? 1 : 0;
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
};

bool TooLong(const std::string& text) {
    return text.size() > static_cast<std::size_t>(kMaxExpressionLength);
}

// Room of the evaluation stack. Each parenthesis level holds at most four pending operands (of a
// comparison, a sum, a product and a power), so 51 levels need about 205.
constexpr int kStackRoom = 256;

}  // namespace

int InterpretMain(
    UserModel& model, const DATATYPE* params, DATATYPE x, DATATYPE* result, unsigned char verify) {
    if (TooLong(model.expression)) SyntaxErrorAt(kMaxExpressionLength);
    Run run(model.expression, params ? model.ParamCount() : 0, params, x, verify != 0);

    const SavedFPFlags callerFlags;
    const ClearFlagsOnError clearOnError;
    ClearFPFlags();
    DATATYPE value = 0;
    EvalStatement(run.t, value);
    CheckFPFlags();
    *result = run.variables[0].value;
    callerFlags.Restore();
    return 0;
}

void CompiledExpression::Compile(const std::string& text, int nParams) {
    text_ = text;
    nParams_ = nParams;
    ops_.clear();
    const SavedFPFlags callerFlags;
    ClearFPFlags();
    // The interpreter stops at its first error; the program records it in that place, after the
    // operations the interpreter would have computed before it (and which may fail first).
    try {
        if (TooLong(text)) SyntaxErrorAt(kMaxExpressionLength);
        Run run(text, nParams, nullptr, 0, false);
        run.t.program = &ops_;
        DATATYPE unused = 0;
        EvalStatement(run.t, unused);
    } catch (const ErrorInfo& e) {
        ops_.push_back({CompiledOp::kFail, static_cast<int8_t>(e.code), 0, nullptr, nullptr, nullptr});
    }
    ClearFPFlags();
    callerFlags.Restore();

    int depth = 0, deepest = 0;
    for (const CompiledOp& op : ops_) {
        if (op.code == CompiledOp::kConst || op.code == CompiledOp::kLoad) ++depth;
        if (op.code >= CompiledOp::kAdd && op.code <= CompiledOp::kCompare) --depth;
        deepest = std::max(deepest, depth);
    }
    usable_ = deepest <= kStackRoom;
}

namespace {

// The operations with the interpreter's arithmetic, in its order, on vars (y, x, pi, a, b, ...).
// Stepwise: each step's status is tested where the interpreter tests it, and a recorded error is
// thrown in its place. Otherwise the steps alone run: the status is left to the caller's single
// test at the end, and a recorded error returns false.
template <bool Stepwise>
bool Replay(const std::vector<CompiledOp>& ops, DATATYPE* vars) {
    auto step = [](DATATYPE v) {
        if constexpr (Stepwise) return Checked(v);
        return v;
    };
    // The top of the stack is held in top, the operands below it in below[1 .. n] (below[0]
    // receives the empty top of the first push).
    DATATYPE below[kStackRoom + 1];
    int n = -1;
    DATATYPE top = 0;
    for (const CompiledOp& op : ops) {
        switch (op.code) {
            case CompiledOp::kConst:
                // The interpreter tests the flags when it converts the number.
                below[++n] = top;
                top = step(op.value);
                break;
            case CompiledOp::kLoad:
                below[++n] = top;
                top = vars[op.arg];
                break;
            case CompiledOp::kStore:
                vars[op.arg] = top;
                break;
            case CompiledOp::kNeg:
                top = -top;
                break;
            case CompiledOp::kAdd:
                top = step(Plus(below[n--], top));
                break;
            case CompiledOp::kSub:
                top = step(below[n--] - top);
                break;
            case CompiledOp::kMul:
                top = step(Times(below[n--], top));
                break;
            case CompiledOp::kDiv:
                top = step(below[n--] / top);
                break;
            case CompiledOp::kPow:
                top = step(static_cast<DATATYPE>(checked::pow(below[n--], top)));
                break;
            case CompiledOp::kCompare:
                top = Compare(op.arg, below[n--], top);
                break;
            case CompiledOp::kCall:
                if constexpr (Stepwise) {
                    top = op.fn(top);
                } else {
                    top = op.library ? static_cast<DATATYPE>(op.library(top)) : op.untested(top);
                }
                break;
            case CompiledOp::kFail:
                if constexpr (!Stepwise) return false;
                ThrowError(op.arg);
        }
    }
    return true;
}

void LoadVariables(DATATYPE* vars, int nParams, const DATATYPE* params, DATATYPE x) {
    vars[0] = 0;
    vars[1] = x;
    vars[2] = static_cast<DATATYPE>(std::numbers::pi);
    for (int k = 0; k < nParams; ++k) vars[3 + k] = params[k];
}

#if defined(VELMORA_SSE_STATUS)
// The SSE status (errors/fpstatus.h); the denormal flag is left as the interpreter leaves it.
using fpstatus::kFaults;
using fpstatus::kFlags;
#else
constexpr int kFaultFlags = FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID;

// The raised flags once v has been computed (not inlined, so v's arithmetic comes first).
[[gnu::noinline]] int RaisedAfter(DATATYPE) {
    return std::fetestexcept(FE_ALL_EXCEPT);
}
#endif

}  // namespace

// The replay with the interpreter's tests after every step.
DATATYPE CompiledExpression::EvaluateStepwise(const DATATYPE* params, DATATYPE x) const {
    DATATYPE vars[kMaxUserParams + 3];
    LoadVariables(vars, nParams_, params, x);
    const SavedFPFlags callerFlags;
    const ClearFlagsOnError clearOnError;
    ClearFPFlags();
    Replay<true>(ops_, vars);
    CheckFPFlags();
    callerFlags.Restore();
    return vars[0];
}

// The steps alone, then one test of the status. The fault flags are sticky and no step clears
// them (the math library leaves raised flags alone), so a clean status at the end means that
// every stepwise test would have passed, and the value is the stepwise value. Whenever a fault
// is raised, or a step throws (a library error, which a fault before it would have pre-empted,
// or a recorded error), the evaluation runs again stepwise from the caller's status, and that
// run reports the interpreter's first error. The caller's flags are put back as the interpreter
// puts them back; the status is written only when the evaluation changed it.
//
// In the float build all the arithmetic here is SSE, so the SSE status alone is read and
// written; otherwise the shared test of both units is used (a few library calls, but no
// clearing or setting of the environment while the caller's faults are clear and the
// evaluation raises no new flag).
DATATYPE CompiledExpression::Evaluate(const DATATYPE* params, DATATYPE x) const {
    // The variables are set up before the caller's status is set aside, as the interpreter does
    // (pi's rounding may raise the inexact flag where it is not folded).
    DATATYPE vars[kMaxUserParams + 3];
    LoadVariables(vars, nParams_, params, x);
#if defined(VELMORA_SSE_STATUS)
    const unsigned caller = fpstatus::Read();
    if (caller & kFaults) fpstatus::Write(caller & ~kFlags);  // as ClearFPFlags
    bool replayed = false;
    try {
        replayed = Replay<false>(ops_, vars);
    } catch (const ErrorInfo&) {
    }
    if (replayed) {
        const unsigned after = fpstatus::ReadAfter(vars[0]);
        if (!(after & kFaults)) {
            if ((after ^ caller) & kFlags) fpstatus::Write((after & ~kFlags) | (caller & kFlags));
            return vars[0];
        }
    }
    fpstatus::Write((fpstatus::Read() & ~kFlags) | (caller & kFlags));
#else
    const int caller = std::fetestexcept(FE_ALL_EXCEPT);
    std::fexcept_t saved{};
    std::fegetexceptflag(&saved, FE_ALL_EXCEPT);
    if (caller & kFaultFlags) ClearFPFlags();
    bool replayed = false;
    try {
        replayed = Replay<false>(ops_, vars);
    } catch (const ErrorInfo&) {
    }
    if (replayed) {
        const int after = RaisedAfter(vars[0]);
        if (!(after & kFaultFlags)) {
            if (after != caller) std::fesetexceptflag(&saved, FE_ALL_EXCEPT);
            return vars[0];
        }
    }
    std::fesetexceptflag(&saved, FE_ALL_EXCEPT);
#endif
    return EvaluateStepwise(params, x);
}

}  // namespace velmora
