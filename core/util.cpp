/*
 * Provides a text buffer that cuts what does not fit, plus trimming, rounding and exchange
 * helpers. In PString, setsize and assign replace the buffer, while settext and cat write into the
 * existing one, so a capacity must be set before they can store text.
 */
#include "core/util.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace velmora {

namespace {
// A fixed list keeps the result independent of the locale and accepts negative char values, which
// std::isspace does not.
bool IsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
}  // namespace

PString::PString(int n) {
    setsize(n);
}

PString::PString(const char* s) {
    assign(s);
}

PString::PString(const PString& other) : size(other.size), length(other.length) {
    if (other.text) {
        text = std::make_unique<char[]>(static_cast<std::size_t>(size));
        std::memcpy(text.get(), other.text.get(), static_cast<std::size_t>(size));
    }
}

PString& PString::operator=(const PString& other) {
    if (this != &other) {
        // The copy is finished before the target changes, so a failed allocation leaves the old
        // text intact.
        PString copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void PString::clear() {
    length = 0;
    if (text && size > 0) text[0] = 0;
}

void PString::setsize(int n) {
    if (n < 0) n = 0;
    text = std::make_unique<char[]>(static_cast<std::size_t>(n));  // value-initialised: zero bytes
    size = n;
    length = 0;
}

int PString::settext(const char* s) {
    clear();
    return cat(s);
}

void PString::assign(const char* s) {
    const std::size_t n = std::strlen(s);
    // The new buffer is filled before the old one is released, so s may point into this object's
    // own text.
    auto buf = std::make_unique<char[]>(n + 1);
    std::memcpy(buf.get(), s, n + 1);
    text = std::move(buf);
    size = static_cast<int>(n + 1);
    length = static_cast<int>(n);
}

int PString::cat(const char* s) {
    // A moved-from object has no buffer but keeps its old size, so both are tested.
    if (!text || size <= 0) return 1;
    // n bytes of s with its terminator, cut to what is left; the last byte of the buffer is
    // always a zero, so a cut text stays terminated.
    std::size_t n = std::strlen(s) + 1;
    // With size 6 and "abc" held, room is 3. Appending "defg" copies "def", length becomes 5, and
    // the final zero overwrites the f, leaving "abcde" and a result of 1.
    const std::size_t room = static_cast<std::size_t>(size - length);
    if (n > room) n = room;
    std::memmove(text.get() + length, s, n);
    length += static_cast<int>(n) - 1;
    text[static_cast<std::size_t>(size - 1)] = 0;
    return length == size - 1 ? 1 : 0;
}

int StripTrailingSpaces(char* s) {
    std::size_t n = std::strlen(s);
    int k = 0;
    while (n > 0 && IsWhite(s[n - 1])) {
        s[--n] = 0;
        ++k;
    }
    return k;
}

int StripTrailingSpaces(std::string& s) {
    int k = 0;
    while (!s.empty() && IsWhite(s.back())) {
        s.pop_back();
        ++k;
    }
    return k;
}

int round(DATATYPE x) {
    if (std::isnan(x)) return 0;
    const DATATYPE r = (x - std::trunc(x) > DATATYPE(0.5)) ? std::ceil(x) : std::floor(x);
    // The limits are tested before the cast because converting an out-of-range value to int is
    // undefined.
    if (r >= static_cast<DATATYPE>(INT_MAX)) return INT_MAX;
    if (r <= static_cast<DATATYPE>(INT_MIN)) return INT_MIN;
    return static_cast<int>(r);
}

void swap(int& a, int& b) {
    const int t = a;
    a = b;
    b = t;
}

void swap(long& a, long& b) {
    const long t = a;
    a = b;
    b = t;
}

}  // namespace velmora
