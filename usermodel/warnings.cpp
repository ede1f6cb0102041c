/*
 * Scans a model expression once from left to right and collects a message wherever the reading
 * taken may surprise the user. The scan carries two things, the current index and whether an
 * operand is expected next, and the second is what separates a unary minus from a subtraction.
 * Each pass of the loop consumes one blank, number, name, operator or bracket. OperandEnd only
 * looks ahead from a unary minus and never moves the scan.
 */
#include "usermodel/warnings.h"

#include <cctype>

namespace velmora {

namespace {

// Whatever is not listed here, such as a dot, a comma or an underscore, continues the number or
// name it follows.
bool IsDelimiter(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' ||
           std::string("!<>;+-/*^=()").find(c) != std::string::npos;
}
bool IsLetter(char c) {
    // The cast is needed because the character functions are undefined for negative char values
    // other than EOF.
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string At(std::size_t i) {
    return "at position " + std::to_string(i + 1);
}

// The end of the operand that starts at i (a number, a name with an optional parenthesised
// argument, or a parenthesised group), or npos when none starts there.
std::size_t OperandEnd(const std::string& s, std::size_t i) {
    const std::size_t n = s.size();
    if (i >= n) return std::string::npos;
    // Returns the index just past the matching bracket, or the end of the text when the group is
    // never closed.
    auto group = [&](std::size_t open) {
        int depth = 0;
        for (std::size_t k = open; k < n; ++k) {
            if (s[k] == '(') ++depth;
            if (s[k] == ')' && --depth == 0) return k + 1;
        }
        return n;
    };
    if (s[i] == '(') return group(i);
    if (IsDigit(s[i]) || s[i] == '.' || IsLetter(s[i])) {
        std::size_t k = i;
        while (k < n && !IsDelimiter(s[k])) ++k;
        std::size_t j = k;
        while (j < n && IsBlank(s[j])) ++j;
        // Only a name takes a bracketed argument, even across blanks: "sin (x)" is one operand,
        // while "2(x)" ends after the 2.
        if (IsLetter(s[i]) && j < n && s[j] == '(') return group(j);
        return k;
    }
    return std::string::npos;
}

}  // namespace

std::vector<std::string> ExpressionWarnings(const std::string& text) {
    std::vector<std::string> out;
    const std::string& s = text;
    const std::size_t n = s.size();
    bool operandExpected = true;  // at the start, after an operator or "("
    for (std::size_t i = 0; i < n;) {
        const char c = s[i];
        if (IsBlank(c)) {
            ++i;
            continue;
        }
        if (IsDigit(c) || c == '.') {
            std::size_t k = i;
            while (k < n && (IsDigit(s[k]) || s[k] == '.')) ++k;
            // This test must precede the general exponent case, and a digit has to follow the
            // plus. For "1e+3" k is 1, the mantissa is "1", the exponent "3", and the scan resumes
            // after the 3.
            if (k < n && (s[k] == 'e' || s[k] == 'E') && k + 1 < n && s[k + 1] == '+' && k + 2 < n &&
                IsDigit(s[k + 2])) {
                const std::string mantissa = s.substr(i, k - i);
                std::size_t e = k + 2;
                while (e < n && IsDigit(s[e])) ++e;
                const std::string exponent = s.substr(k + 2, e - k - 2);
                out.push_back(At(i) + ": \"" + s.substr(i, e - i) + "\" is read as " + mantissa +
                              "e followed by +" + exponent + ", that is " + mantissa + " + " + exponent +
                              "; write " + mantissa + "e" + exponent + " for the power of ten");
                i = e;
                operandExpected = false;
                continue;
            }
            if (k < n && (s[k] == 'e' || s[k] == 'E') && k + 1 < n &&
                (IsDigit(s[k + 1]) || s[k + 1] == '-')) {
                // Skips the e and the digit or minus after it, so "1e5" and "1e-3" pass as whole
                // numbers.
                k += 2;
                while (k < n && IsDigit(s[k])) ++k;
            }
            std::size_t end = k;
            while (end < n && !IsDelimiter(s[end])) ++end;
            // In "2x" k is 1 and end is 2, so the tail "x" is reported.
            if (end > k) {
                out.push_back(At(i) + ": \"" + s.substr(i, end - i) + "\" is read as the number " +
                              s.substr(i, k - i) + ", the rest of it ignored; write " + s.substr(i, k - i) +
                              "*" + s.substr(k, end - k) + " for a product");
            }
            i = end;
            operandExpected = false;
            continue;
        }
        if (IsLetter(c)) {
            while (i < n && !IsDelimiter(s[i])) ++i;
            operandExpected = false;
            continue;
        }
        // For "-x^2" the operand is "x" and the power "^2"; in "a-x^2" the a has cleared
        // operandExpected, so nothing is reported.
        if (c == '-' && operandExpected) {
            std::size_t j = i + 1;
            while (j < n && IsBlank(s[j])) ++j;
            const std::size_t end = OperandEnd(s, j);
            std::size_t k = end;
            while (k != std::string::npos && k < n && IsBlank(s[k])) ++k;
            if (end != std::string::npos && k < n && s[k] == '^') {
                const std::string operand = s.substr(j, end - j);
                std::size_t powerEnd = OperandEnd(s, k + 1);
                // Without this fallback the npos result would make the quoted power run to the end
                // of the text.
                if (powerEnd == std::string::npos) powerEnd = k + 1;
                const std::string power = s.substr(k, powerEnd - k);
                out.push_back(At(i) + ": \"-" + operand + power + "\" is read as (-" + operand + ")" + power +
                              ", the power of the negated value; write -(" + operand + power +
                              ") for the negated power");
            }
            // Steps over the minus alone and leaves operandExpected set, so the operand is scanned
            // in its turn and a second minus is unary too.
            ++i;
            continue;
        }
        if (std::string("+-*/^=<>(").find(c) != std::string::npos) {
            ++i;
            operandExpected = true;
            continue;
        }
        if (c == '!' && i + 1 < n && s[i + 1] == '=') {
            i += 2;
            operandExpected = true;
            continue;
        }
        if (c == ')') {
            ++i;
            operandExpected = false;
            continue;
        }
        // A character the reader does not know ends the expression.
        std::size_t rest = i + 1;
        while (rest < n && IsBlank(s[rest])) ++rest;
        // Trailing blanks do not count as ignored text: "a*x;" gives no message, "a*x;b" does.
        if (rest < n)
            out.push_back(At(i) + ": the reader stops at \"" + std::string(1, c) + "\", and \"" +
                          s.substr(i + 1) + "\" is ignored");
        break;
    }
    return out;
}

}  // namespace velmora
