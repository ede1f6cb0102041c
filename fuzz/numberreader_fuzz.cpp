// The number-reading rules on arbitrary text: what is accepted is a finite DATATYPE, equal to the
// C library's correctly rounded conversion of the same characters, and written back by
// FormatNumber it reads as the same bits; what is refused names a position inside the text and
// stores nothing.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "fuzz/fuzzsupport.h"
#include "platform/numbertext.h"

namespace velmora {
namespace {

bool SameBits(DATATYPE a, DATATYPE b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsNumberChar(char c) {
    return c != '\0' && std::strchr("0123456789.eE+-", c) != nullptr;
}

// [+|-] digits [. digits] [(e|E) [+|-] digits], at least one mantissa digit.
bool IsNumberText(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (i == t.size() || !IsDigit(t[i])) return false;
        while (i < t.size() && IsDigit(t[i])) ++i;
    }
    return i == t.size();
}

// The C library's conversion of a number text into DATATYPE; erange when it is out of range.
DATATYPE Reference(const std::string& text, bool& erange) {
    errno = 0;
    char* end = nullptr;
    DATATYPE v;
    if constexpr (sizeof(DATATYPE) == sizeof(float))
        v = std::strtof(text.c_str(), &end);
    else
        v = std::strtod(text.c_str(), &end);
    erange = errno == ERANGE;
    if (end != text.c_str() + text.size()) fuzz::Fail("strtod did not read the whole number", text);
    return v;
}

void CheckRoundTrip(DATATYPE v) {
    const std::string text = FormatNumber(v);
    DATATYPE back = 0;
    std::size_t bad = 0;
    FUZZ_CHECK(ReadWholeNumber(text, back, &bad) && SameBits(back, v), text);
}

void CheckReadNumber(std::string_view s, std::size_t pos) {
    const NumberRead r = ReadNumber(s, pos);
    const std::string where = std::string(s) + " @" + std::to_string(pos);
    FUZZ_CHECK(r.start <= r.end && r.end <= s.size() && r.badPos <= s.size(), where);
    FUZZ_CHECK(r.start >= std::min(pos, s.size()), where);
    if (!r.ok()) {
        FUZZ_CHECK(r.end == r.start && r.badPos == r.start, where);
        if (r.status == NumberRead::kOutOfRange) {
            // Only a number too large for DATATYPE is refused this way.
            std::size_t end = r.start;
            while (end < s.size() && IsNumberChar(s[end])) ++end;
            std::string text(s.substr(r.start, end - r.start));
            while (!text.empty() && !IsNumberText(text)) text.pop_back();
            FUZZ_CHECK(!text.empty(), where);
            bool erange = false;
            const DATATYPE v = Reference(text, erange);
            FUZZ_CHECK(erange && std::isinf(v), where);
        }
        return;
    }
    FUZZ_CHECK(r.badPos == r.end && r.end > r.start, where);
    FUZZ_CHECK(std::isfinite(r.value), where);
    const std::string text(s.substr(r.start, r.end - r.start));
    FUZZ_CHECK(IsNumberText(text), where);
    // The longest number: no longer run of number characters is one.
    for (std::size_t k = r.end + 1; k <= s.size() && IsNumberChar(s[k - 1]); ++k)
        FUZZ_CHECK(!IsNumberText(s.substr(r.start, k - r.start)), where);
    bool erange = false;
    const DATATYPE ref = Reference(text, erange);
    FUZZ_CHECK(!std::isinf(ref), where);
    FUZZ_CHECK(SameBits(r.value, ref), where);
    CheckRoundTrip(r.value);
}

void CheckFieldRules(std::string_view text, int max) {
    const std::size_t room =
        max > 1 ? std::min<std::size_t>(static_cast<std::size_t>(max - 1), text.size()) : 0;
    const std::string where = std::string(text) + " max " + std::to_string(max);

    const DATATYPE kUntouched = DATATYPE(-12345.5);
    DATATYPE v = kUntouched;
    std::size_t bad = static_cast<std::size_t>(-1);
    if (GetDATATYPEInput(text, max, v, bad) == 0) {
        FUZZ_CHECK(std::isfinite(v), where);
        DATATYPE whole = 0;
        const std::string_view field = text.substr(0, room);
        std::size_t ignored = 0;
        FUZZ_CHECK(field.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos
                       ? v == 0
                       : ReadWholeNumber(field, whole, &ignored) && SameBits(whole, v),
                   where);
    } else {
        FUZZ_CHECK(SameBits(v, kUntouched), where);
        FUZZ_CHECK(bad < room, where);
    }

    int n = -7;
    bad = static_cast<std::size_t>(-1);
    if (GetIntegerInput(text, max, n, bad) == 0) {
        FUZZ_CHECK(n >= 0, where);
        long long digits = 0;
        for (char c : text.substr(0, room)) {
            if (IsDigit(c)) digits = digits * 10 + (c - '0');
            FUZZ_CHECK(IsDigit(c) || c == ' ', where);
        }
        FUZZ_CHECK(digits == n, where);
    } else {
        FUZZ_CHECK(n == -7, where);
        FUZZ_CHECK(bad < room, where);
    }

    unsigned char byte = 0xA5;
    std::size_t badByte = static_cast<std::size_t>(-1);
    const int rc = GetIntegerInput(text, max, byte, badByte);
    int again = -7;
    std::size_t badAgain = static_cast<std::size_t>(-1);
    const int rcAgain = GetIntegerInput(text, max, again, badAgain);
    FUZZ_CHECK(rc == rcAgain, where);
    if (rc == 0)
        FUZZ_CHECK(byte == (again & 0xFF), where);
    else
        FUZZ_CHECK(byte == 0xA5 && badByte == badAgain, where);
}

}  // namespace
}  // namespace velmora

// Input: one byte for the field length and the start position, then the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    fuzz::FreshHost();
    if (size == 0) return 0;
    const int max = data[0] & 0x7F;  // field buffers of 0 .. 127 bytes
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    CheckReadNumber(text, 0);
    CheckReadNumber(text, data[0] % (text.size() + 2));
    CheckFieldRules(text, max);
    CheckFieldRules(text, static_cast<int>(text.size()) + 1);

    // Any finite DATATYPE in the input's bytes is written so that it reads back to itself.
    if (text.size() >= sizeof(DATATYPE)) {
        DATATYPE v;
        std::memcpy(&v, text.data(), sizeof v);
        if (std::isfinite(v)) CheckRoundTrip(v);
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::InitSandbox();
    return 0;
}
