// The expression interpreter of the user models: a recursive-descent evaluator of the statement
// "y=EXPR;" for one x and one parameter vector. Every call tokenises and evaluates the text from
// the beginning; the grammar is given once in docs/expressions.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "errors/types.h"

namespace velmora {

class UserModel;
struct TokenStruct;

constexpr int kMaxExpressionLength = 254;  // what the model dialog reads; refused beyond it
constexpr int kMaxUserParams = 19;         // the parameter letters a .. s
constexpr int kMaxNestingDepth = 50;       // nested parentheses, function arguments included
constexpr int kMaxTokenLength = 79;        // characters of one token; a longer one is refused

enum TokenType : int8_t {
    kTokDelimiter = 0,   // an operator, a relational code, or nothing
    kTokIdentifier = 1,  // a name, lower-cased
    kTokNumber = 2,
    kTokKeyword = 3,  // none exist
    kTokPending = 4   // "." not followed by a digit
};
constexpr int8_t kTokenCodeEnd = 10;  // tokenCode at the end of the text

// A built-in function: reads its parenthesised argument itself and returns the value.
using BuiltinFn = DATATYPE (*)(TokenStruct& t);

struct FunctionEntry {
    char name[6];  // "log10" is the longest; an empty name ends the table
    BuiltinFn eval;
};

struct VariableEntry {
    char name[5];  // zero-terminated
    DATATYPE value;
};

// One operation of a compiled expression, in the order the interpreter computes them.
struct CompiledOp {
    enum Code : uint8_t {
        kConst,  // push value (the number's conversion is tested for faults when it runs)
        kLoad,   // push variable arg
        kStore,  // variable arg = top (the top stays)
        kNeg,    // top = -top
        kAdd,    // binary operators: pop the right operand, combine into the top
        kSub,
        kMul,
        kDiv,
        kPow,
        kCompare,  // relational code arg
        kCall,     // top = fn(top)
        kFail      // throws the error class arg: the interpreter stops here
    };
    Code code;
    int8_t arg;
    DATATYPE value;
    DATATYPE (*fn)(DATATYPE);        // with the interpreter's status test of the rounded value
    DATATYPE (*untested)(DATATYPE);  // the same value without that test
    double (*library)(double);       // when fn is a library function: it, to be rounded, else null
};

struct KeywordEntry {
    char name[20];  // an empty name ends the table
    int8_t code;
};

// The state of one interpreter run.
struct TokenStruct {
    char token[kMaxTokenLength + 1];  // text of the current token
    int8_t tokenType;                 // TokenType
    int8_t tokenCode;                 // keyword code (always 0), kTokenCodeEnd at the end
    const FunctionEntry* functions;   // built-in functions, ended by an empty name
    VariableEntry* variables;
    int16_t variableCount;  // entries of variables that are searched
    const KeywordEntry* keywords;
    const char* programStart;  // the statement text
    const char* programPos;    // current scan position in it
    const char* tokenStart;    // where the current token begins
    // The rules of this run.
    uint8_t verify;                    // 1: arithmetic yields 1.0 (verification mode)
    int16_t depth;                     // current nesting of parentheses
    std::vector<CompiledOp>* program;  // while compiling: the operations are recorded, not computed
};

// An expression parsed once by the interpreter's own parser into the operations it would compute,
// in its order, so that evaluating it gives the interpreter's value bit for bit and its errors.
class CompiledExpression {
  public:
    // Parses text for nParams parameters (the interpreter's rules, including where it fails).
    void Compile(const std::string& text, int nParams);
    // True when the last Compile was of text with nParams parameters (usable or not).
    bool Holds(const std::string& text, int nParams) const { return nParams == nParams_ && text == text_; }
    // True when the last Compile can be evaluated (its stack fits).
    bool Usable() const { return usable_; }
    // True when the last Compile was of text with nParams parameters and can be evaluated.
    bool CompiledFor(const std::string& text, int nParams) const { return usable_ && Holds(text, nParams); }
    // As InterpretMain(model, params, x, &result, 0) with model's text and parameter count.
    DATATYPE Evaluate(const DATATYPE* params, DATATYPE x) const;
    // The same, with the status tested after every step as the interpreter does: the reference
    // that Evaluate falls back on whenever a fault or an error occurs.
    DATATYPE EvaluateStepwise(const DATATYPE* params, DATATYPE x) const;
    // The value as Evaluate gives it and its derivatives by the parameters into d (nParams
    // values), by forward-mode differentiation of the operations (usermodel/dualeval.cpp). False,
    // with value and d unset, where these are not the value and the derivatives: a fault, an
    // error, a value that is not a number, or a point where an operation has no derivative (a
    // kink, a jump, an infinite slope); the caller then evaluates and takes differences.
    bool EvaluateDual(const DATATYPE* params, DATATYPE x, DATATYPE& value, DATATYPE* d) const;

  private:
    bool usable_ = false;
    std::string text_;
    int nParams_ = -1;
    std::vector<CompiledOp> ops_;
};

// Evaluates model.expression with params[0 .. nParams-1] as a, b, ... at x into *result.
// verify = 1 selects the verification mode: the text is parsed and every name looked up, but
// every binary operator and function yields 1.0. Returns 0; every problem is an ErrorInfo
// (13 for syntax, 1, 2, 7 for floating-point faults, 2, 5, 6 for math-library errors).
int InterpretMain(
    UserModel& model, const DATATYPE* params, DATATYPE x, DATATYPE* result, unsigned char verify);

// |v|: the language's abs.
double AbsoluteValue(double v);

// 1 when name is one of the first variableCount variables of t, else 0.
int is_var(const char* name, TokenStruct& t);

// 1 when c is one of "+-/*=!<>", else 0.
int isdelim2(char c);

// Reads the next token of t at programPos (the tokeniser of the interpreter). Throws the syntax
// error when a token is longer than kMaxTokenLength characters.
void GetToken(TokenStruct& t);

}  // namespace velmora
