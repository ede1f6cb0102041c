/*
 * Reads numbers from typed or stored text and writes numbers as text, through std::from_chars and
 * std::to_chars, so the decimal sign is a point in every locale. ReadNumber finds where a number
 * ends and converts it; ReadWholeNumber and GetDATATYPEInput add the rule that nothing else may
 * follow. FormatNumber reads its own output back through ReadWholeNumber to decide how many digits
 * it needs. ReadLeadingNumber and the integer fields have scanners of their own, and FormatC does
 * the printf-like layout. No state is kept between calls, and a read that fails leaves its output
 * value untouched.
 */
#include "platform/numbertext.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <type_traits>

namespace velmora {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// With max 4, "12345" is read as "123"; with max 1 or less the field is empty.
std::string_view FieldText(std::string_view text, int max) {
    // A field's buffer of max bytes holds max - 1 characters and the terminator.
    const std::size_t room = max > 1 ? static_cast<std::size_t>(max - 1) : 0;
    return text.substr(0, std::min(room, text.size()));
}

// Compares bits because == takes 0.0 and -0.0 as equal, and the sign of a zero must survive
// FormatNumber.
bool SameBits(DATATYPE a, DATATYPE b) {
    return std::memcmp(&a, &b, sizeof a) == 0;  // NOLINT(bugprone-suspicious-memory-comparison): bits
}

}  // namespace

// Skips blanks, takes a sign, then digits with an optional point and exponent. end moves past the
// number on success; otherwise it stays at the first non-blank character, as does badPos.
NumberRead ReadNumber(std::string_view s, std::size_t pos) {
    NumberRead r;
    std::size_t i = std::min(pos, s.size());
    while (i < s.size() && IsBlank(s[i])) ++i;
    r.start = r.end = r.badPos = i;

    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    // The sign is left out of the converted range, since from_chars refuses a '+'; it is put back
    // at the end.
    const std::size_t mantissa = i;
    std::size_t intDigits = 0, fracDigits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++intDigits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i, ++fracDigits;
    }
    if (intDigits + fracDigits == 0) return r;  // kNoNumber at start

    long exponent = 0;  // saturated: only its sign and rough size matter below
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        // The exponent is scanned with j, and i follows once a digit is found. In "2e+" the number
        // is therefore 2 and ends before the e.
        std::size_t j = i + 1;
        bool expNegative = false;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
            expNegative = s[j] == '-';
            ++j;
        }
        if (j < s.size() && IsDigit(s[j])) {
            while (j < s.size() && IsDigit(s[j])) {
                // The bound keeps the exponent below ten million however many digits are typed,
                // while j still passes all of them.
                if (exponent < 1000000) exponent = exponent * 10 + (s[j] - '0');
                ++j;
            }
            if (expNegative) exponent = -exponent;
            i = j;
        }
    }

    DATATYPE v = 0;
    const auto fc = std::from_chars(s.data() + mantissa, s.data() + i, v, std::chars_format::general);
    if (fc.ec == std::errc::result_out_of_range) {
        // Overflow or underflow: the decimal order of the value tells which. With the first
        // nonzero digit k places before the point (k <= 0: -k zeros after it) the value is
        // about 10^(k + exponent); overflow needs an order near 39 (309), underflow near -45.
        long order = exponent;
        std::size_t digit = mantissa;
        while (digit < i && (s[digit] == '0' || s[digit] == '.')) ++digit;
        // In "123" the first non-zero digit is 3 places before the point, so 3 is added. In
        // "0.001" two zeros stand between the point and the 1, so 2 is subtracted.
        if (digit < mantissa + intDigits)
            order += static_cast<long>(mantissa + intDigits - digit);
        else
            order -= static_cast<long>(digit - (mantissa + intDigits + 1));
        if (order > 0) {
            r.status = NumberRead::kOutOfRange;
            return r;
        }
        // Too small to hold is no error: the value becomes zero, and a minus sign still makes it
        // -0.0.
        v = 0;
    } else if (fc.ec != std::errc() || fc.ptr != s.data() + i) {
        return r;  // cannot happen for the text checked above; refuse rather than guess
    }
    r.status = NumberRead::kOk;
    r.value = negative ? -v : v;
    r.end = r.badPos = i;
    return r;
}

// Blanks may surround the number, but empty text is refused. When something follows the number,
// badPos is the place right behind the number. It may be null.
bool ReadWholeNumber(std::string_view s, DATATYPE& out, std::size_t* badPos) {
    const NumberRead r = ReadNumber(s);
    std::size_t bad = r.badPos;
    if (r.ok()) {
        std::size_t i = r.end;
        while (i < s.size() && IsBlank(s[i])) ++i;
        if (i == s.size()) {
            out = r.value;
            return true;
        }
    }
    if (badPos) *badPos = bad;
    return false;
}

// Returns 0 for success and 1 for failure. A blank field counts as 0, unlike in ReadWholeNumber.
// Trimming takes characters off the end alone, so badPos is also an index into text.
int GetDATATYPEInput(std::string_view text, int max, DATATYPE& out, std::size_t& badPos) {
    std::string_view t = FieldText(text, max);
    while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
    if (t.empty()) {
        out = 0;
        return 0;
    }
    const NumberRead r = ReadNumber(t);
    if (r.ok() && r.end == t.size()) {
        out = r.value;
        return 0;
    }
    badPos = r.badPos;
    return 1;
}

// Takes digits with at most one leading space and any number of trailing ones, so signs and tabs
// are refused. A field of spaces gives 0.
int GetIntegerInput(std::string_view text, int max, int& out, std::size_t& badPos) {
    std::string_view t = FieldText(text, max);
    for (std::size_t i = 0; i < t.size(); ++i)
        if (!IsDigit(t[i]) && t[i] != ' ') {
            badPos = i;
            return 1;
        }
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    // Starts at 1 to let a single leading space pass: " 5" is read, while "  5" and "1 2" fail at
    // index 1.
    for (std::size_t i = 1; i < t.size(); ++i)
        if (t[i] == ' ') {
            badPos = i;
            return 1;
        }
    long long value = 0;
    for (std::size_t i = t.empty() || t[0] != ' ' ? 0 : 1; i < t.size(); ++i) {
        value = value * 10 + (t[i] - '0');
        // Tested after each digit, so value never grows far enough to overflow a long long.
        // 2147483648 is refused, with badPos on its first digit.
        if (value > INT_MAX) {
            badPos = t[0] == ' ' ? 1 : 0;
            return 1;
        }
    }
    out = static_cast<int>(value);
    return 0;
}

int GetIntegerInput(std::string_view text, int max, unsigned char& out, std::size_t& badPos) {
    int value = 0;
    if (GetIntegerInput(text, max, value, badPos)) return 1;
    // Keeps the low eight bits: 255 stays 255 and 256 gives 0.
    out = static_cast<unsigned char>(value & 0xFF);
    return 0;
}

// Tries 6 significant digits, then one more each time until the text reads back to the same bits.
// 1234567 becomes "1.23457e+06" at 6 digits, which reads as 1234570, so 7 digits are used. NaN and
// infinity never read back, so they run through all rounds and keep the last text.
std::string FormatNumber(DATATYPE v) {
    char buf[64];
    std::to_chars_result res{};
    for (int digits = 6; digits <= std::numeric_limits<DATATYPE>::max_digits10; ++digits) {
        // as printf("%.*g") would write it in the C locale
        res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
        const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
        DATATYPE back = 0;
        if (ReadWholeNumber(text, back) && SameBits(back, v)) break;
    }
    return std::string(buf, res.ptr);
}

// Returns how many characters were used, leading blanks and sign included, or 0 when there is no
// number: "3.5 cm" gives 3 and the value 3.5. Text after the number is allowed, and a value too
// large becomes infinity where ReadNumber refuses it.
std::size_t ReadLeadingNumber(std::string_view text, double& value) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t digitsStart = i;
    auto isDigit = [&](std::size_t p) { return p < text.size() && text[p] >= '0' && text[p] <= '9'; };

    // Decimal magnitude of the first non-zero digit, to tell underflow from overflow.
    long long leadExp = 0;
    bool nonZero = false;
    std::size_t intDigits = 0;
    for (; isDigit(i); ++i, ++intDigits)
        if (!nonZero && text[i] != '0') nonZero = true;
    if (nonZero) {
        std::size_t z = digitsStart;
        while (text[z] == '0') ++z;
        // Power of ten of the first non-zero digit: for "00123" it is 3 - 1 = 2.
        leadExp = static_cast<long long>(i - z) - 1;
    }
    std::size_t fracDigits = 0;
    if (i < text.size() && text[i] == '.') {
        std::size_t j = i + 1;
        for (; isDigit(j); ++j, ++fracDigits)
            if (!nonZero && text[j] != '0') {
                nonZero = true;
                // j - i is the distance from the point, so "0.05" gives -2.
                leadExp = -static_cast<long long>(j - i);
            }
        // A lone point is not part of a number, so i moves past it only when a digit stands on
        // either side.
        if (intDigits + fracDigits > 0) i = j;
    }
    if (intDigits + fracDigits == 0) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool expNegative = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) expNegative = text[j++] == '-';
        if (isDigit(j)) {
            long long e = 0;
            // The clamp keeps e from overflowing, while the loop still runs to the last digit so
            // that all of them count as used.
            for (; isDigit(j); ++j) e = std::min<long long>(e * 10 + (text[j] - '0'), 1'000'000'000);
            leadExp += expNegative ? -e : e;
            i = j;
        }
    }
    double v = 0;
    const auto r = std::from_chars(text.data() + digitsStart, text.data() + i, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Below the smallest double: zero; above the largest: infinity, as strtod gives.
        v = (!nonZero || leadExp < 0) ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (r.ec != std::errc()) {
        return 0;
    } else {
        i = static_cast<std::size_t>(r.ptr - text.data());
    }
    value = negative ? -v : v;
    return i;
}

namespace {

struct Conversion {
    bool left = false;  // '-': padded on the right
    int width = 0;
    int precision = 6;
    char conversion = 'g';
};

// "%[-][width][.precision](g|f|e)"; anything else is a programming error caught by the tests.
Conversion ParseConversion(std::string_view format) {
    // For "%-12.4f" this yields left, width 12, precision 4 and 'f'. Parts that are missing keep
    // the defaults of Conversion.
    Conversion s;
    std::size_t i = 0;
    if (i < format.size() && format[i] == '%') ++i;
    if (i < format.size() && format[i] == '-') {
        s.left = true;
        ++i;
    }
    while (i < format.size() && format[i] >= '0' && format[i] <= '9')
        s.width = s.width * 10 + (format[i++] - '0');
    if (i < format.size() && format[i] == '.') {
        ++i;
        // A point without digits means precision 0, as in printf, and not the default of 6.
        s.precision = 0;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9')
            s.precision = s.precision * 10 + (format[i++] - '0');
    }
    if (i < format.size()) s.conversion = format[i];
    return s;
}

}  // namespace

std::string FormatC(std::string_view format, double v) {
    const Conversion s = ParseConversion(format);
    const std::chars_format fmt = s.conversion == 'f'   ? std::chars_format::fixed
                                  : s.conversion == 'e' ? std::chars_format::scientific
                                                        : std::chars_format::general;
    // "%f" of the largest double: 309 digits before the point.
    char buf[400];
    // Sign, 309 digits and point take 311 of the 400 bytes, which leaves room for a precision of
    // up to 89 with 'f'.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, fmt, s.precision);
    std::string out(buf, r.ptr);
    // The width is a minimum, so longer text is not cut. 3.14159 under "%8.3f" is "3.142" with
    // three blanks before it, and under "%-8.3f" with three behind it.
    if (static_cast<int>(out.size()) < s.width) {
        const std::string pad(static_cast<std::size_t>(s.width) - out.size(), ' ');
        out = s.left ? out + pad : pad + out;
    }
    return out;
}

std::string FormatG(double v) {
    return FormatC("%g", v);
}

std::string FormatKept(double v) {
    // Spelled out here so that a NaN has one form, whatever its sign bit.
    if (!std::isfinite(v)) return std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf");
    if constexpr (std::is_same_v<DATATYPE, double>) {
        char buf[64];
        // Without a precision to_chars writes the shortest text that reads back to the same
        // double.
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        return std::string(buf, r.ptr);
    } else {
        const double m = std::fabs(v);
        // Zero and sizes from 0.1 to below 1e7 get six fixed decimals, so 2.5 gives "2.500000";
        // the rest get nine significant digits, enough to identify a float.
        if (m == 0 || (m >= 0.1 && m < 1e7)) return FormatC("%f", v);
        return FormatC("%.9g", v);
    }
}

std::string FormatInt(long long v) {
    // The longest value, the smallest long long, takes 20 characters with its sign.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace velmora
