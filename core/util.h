// Small utilities of every window and dialog that need no shell: an owned text buffer, trailing
// blanks, rounding and exchange.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "errors/types.h"

namespace velmora {

// An owned text buffer of a fixed capacity. Invariant whenever there is a buffer:
// length <= size - 1 and text[length] == 0.
class PString {
  public:
    PString() = default;
    explicit PString(int n);          // n zero bytes, empty text
    explicit PString(const char* s);  // a copy of s, size strlen(s) + 1
    PString(const PString& other);
    PString& operator=(const PString& other);
    PString(PString&&) noexcept = default;
    PString& operator=(PString&&) noexcept = default;
    ~PString() = default;

    void clear();
    int getsize() const { return size; }
    int getchars() const { return length; }
    char* gettext() { return text.get(); }
    const char* gettext() const { return text.get(); }
    void setsize(int n);         // a new buffer of n zero bytes
    int settext(const char* s);  // empty, then cat(s)
    void assign(const char* s);  // a new buffer holding exactly s
    // Appends s, cut at the capacity. 1 when the buffer is now full (length == size - 1), else 0.
    // Without room for even the terminator (no buffer, or size 0) nothing is appended and 1 returned.
    int cat(const char* s);

  private:
    int size = 0;    // capacity in bytes, the terminating zero included
    int length = 0;  // characters held
    std::unique_ptr<char[]> text;
};

// Replaces the trailing white space of s (space, tab, CR, LF, VT, FF) by zero bytes; returns how many.
int StripTrailingSpaces(char* s);
// The same on a string, which is shortened.
int StripTrailingSpaces(std::string& s);

// ceil(x) when x - trunc(x) > 0.5, else floor(x): 2.5 gives 2, 2.51 gives 3, -1.2 gives -2.
// Values beyond the range of int give its nearest end, NaN gives 0.
int round(DATATYPE x);

void swap(int& a, int& b);
void swap(long& a, long& b);

}  // namespace velmora
