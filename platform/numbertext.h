// The one number reader of the program: cells, dialog fields, data files, settings and the CLI
// read numbers through it, and the writer beside it, so numbers never follow the user's locale.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "errors/types.h"

namespace velmora {

struct NumberRead {
    enum Status { kOk, kNoNumber, kOutOfRange };
    Status status = kNoNumber;
    DATATYPE value = 0;
    std::size_t start = 0;   // first character of the number, after the blanks
    std::size_t end = 0;     // one past its last character (== start when there is no number)
    std::size_t badPos = 0;  // first character not accepted: end when read, else start
    bool ok() const { return status == kOk; }
};

// Reads one decimal number of s from pos:
//   blanks (space, tab, CR, LF, VT, FF), then [+|-] digits [. digits] [(e|E) [+|-] digits]
// with at least one mantissa digit. The decimal mark is always '.', whatever the locale. An
// exponent mark without digits is not part of the number ("1e" reads 1 and stops at e), and so
// "nan", "inf", hexadecimal ("0x10" reads 0 and stops at x) and 'd' exponents are no numbers.
// A value beyond the range of DATATYPE is refused (kOutOfRange, 1e39 in the float build);
// subnormal values are kept as the nearest DATATYPE, and a value below the smallest subnormal
// reads as a zero of its sign, since underflow is not a fault.
NumberRead ReadNumber(std::string_view s, std::size_t pos = 0);

// The whole of s, blanks allowed before and after, is one number. On failure *badPos (when
// given) is the first bad position and out is unchanged.
bool ReadWholeNumber(std::string_view s, DATATYPE& out, std::size_t* badPos = nullptr);

// The number rules of the dialog fields, applied to a field's text. Only the first max - 1
// characters of text are read (the field's buffer of max bytes). Return 0 with the value
// stored, or 1 with badPos = the first character not accepted (the field selects from there to
// the end) and nothing stored.
//
// A data value: trailing white space is ignored; what remains must be one number as read by
// ReadNumber; an empty or blank text reads as 0.
int GetDATATYPEInput(std::string_view text, int max, DATATYPE& out, std::size_t& badPos);
// A non-negative integer: only digits and spaces; after the trailing spaces are removed only
// the first character may be a space; an empty text reads as 0. A value beyond the range of int
// is refused at its first digit.
int GetIntegerInput(std::string_view text, int max, int& out, std::size_t& badPos);
// The same, storing the low 8 bits of the value.
int GetIntegerInput(std::string_view text, int max, unsigned char& out, std::size_t& badPos);

// "%g" (6 significant digits) when that reads back to exactly v, otherwise the fewest further
// digits that do, always in the C locale's form ("1e+06", "0.0001", "-2.5").
std::string FormatNumber(DATATYPE v);

// The settings' reading (the conversion of a profile value): ReadLeadingNumber reads
// blanks, an optional sign and the longest decimal number at the start of text ("1.5e-3", ".5",
// "7."); no hexadecimal, "inf" or "nan". It returns the number of characters used (0 when there is
// no number) and stores the value; a magnitude beyond the double range reads as infinity (the
// caller refuses or clamps it), one below it as zero.
std::size_t ReadLeadingNumber(std::string_view text, double& value);

// The one writer: printf's "%[-][width][.precision](g|f|e)" conversion of v as the C locale
// writes it, whatever the process locale is ("%g", "%-15g", "%.7g", "%.8g", "%12.7f", "%.10f",
// "%f", "%3.1e"). A float is promoted to double first, as printf does.
std::string FormatC(std::string_view format, double v);
// printf "%g".
std::string FormatG(double v);
// A result value in a text file for other programs (tables, exports, the iteration history), with
// the digits to read back the number: the shortest text that does in the double build; in the
// float build "%f" where that shows six significant digits or more (0, and 0.1 <= |v| < 1e7)
// and "%.9g" otherwise, so 1e-6 is no 0.000001 and 1.9e14 carries no invented digits. Not
// finite: "nan", "inf" or "-inf".
std::string FormatKept(double v);
// printf "%d".
std::string FormatInt(long long v);

}  // namespace velmora
