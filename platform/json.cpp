/*
 * Parses JSON text into a tree of JsonValue and writes strings and numbers back as JSON. ParseJson
 * hands the text to a Reader, which walks it once from left to right by recursive descent:
 * Document calls Value, and Value picks Object, Array, String, Number or Literal by the first
 * byte, with Object and Array calling Value again for what they hold. These methods share one
 * position and line count. The first fault goes through Fail, and its false result is passed up
 * until ParseJson empties the tree.
 */
#include "platform/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace velmora {

// Linear search that relies on keys[i] naming items[i]. The kind test matters for arrays, which
// fill items but leave keys empty.
const JsonValue* JsonValue::find(std::string_view key) const {
    if (kind != Kind::kObject) return nullptr;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return &items[i];
    return nullptr;
}

std::string JsonError::text() const {
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
}

namespace {

// One Reader serves one parse: position, line and value count start fresh and are not reset. It
// holds the text, limits and error by view or reference, so these must outlive it.
class Reader {
  public:
    Reader(std::string_view text, const JsonLimits& limits, JsonError& err)
        : s_(text), limits_(limits), err_(err) {}

    bool Document(JsonValue& out) {
        if (s_.size() > limits_.maxBytes)
            return Fail("the text is longer than " + std::to_string(limits_.maxBytes) + " bytes");
        SkipBlanks();
        if (!Value(out, 0)) return false;
        SkipBlanks();
        // A second value or stray bytes after the first one end up here, as in "1 2", which fails
        // at column 3.
        if (pos_ != s_.size()) return Fail("text after the end of the value");
        return true;
    }

  private:
    std::string_view s_;
    const JsonLimits& limits_;
    JsonError& err_;
    // lineStart_ is the offset of the current line's first byte; values_ counts values over the
    // whole tree, not per array or object.
    std::size_t pos_ = 0, line_ = 1, lineStart_ = 0, values_ = 0;

    bool Fail(const std::string& what) {
        err_.line = line_;
        err_.column = pos_ - lineStart_ + 1;
        err_.what = what;
        return false;
    }
    bool AtEnd() const { return pos_ >= s_.size(); }
    // The '\0' at the end matches no byte the grammar looks for, so callers can test it without a
    // separate end check.
    char Peek() const { return AtEnd() ? '\0' : s_[pos_]; }

    // Line counting can live here alone because String refuses a raw newline, so a line can end
    // only between tokens.
    void SkipBlanks() {
        while (!AtEnd()) {
            char c = s_[pos_];
            if (c == '\n') {
                ++pos_;
                ++line_;
                lineStart_ = pos_;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++pos_;
            } else {
                break;
            }
        }
    }

    // substr stops at the end of the text, so a cut-off "tr" just compares unequal. What follows
    // the word is left to the caller: "truex" passes here and fails on the x.
    bool Literal(std::string_view word) {
        if (s_.substr(pos_, word.size()) != word) return Fail("not a JSON value");
        pos_ += word.size();
        return true;
    }

    // Expects blanks already skipped, so that line and column name the value's first byte. depth
    // is the number of arrays and objects around this value, 0 at the top.
    bool Value(JsonValue& v, int depth) {
        // Counted before the value is read, so the limit also stops an array of many tiny values.
        if (++values_ > limits_.maxValues)
            return Fail("more than " + std::to_string(limits_.maxValues) + " values");
        v.line = line_;
        v.column = pos_ - lineStart_ + 1;
        if (AtEnd()) return Fail("the text ends before the value");
        switch (s_[pos_]) {
            case '{':
                return Object(v, depth + 1);
            case '[':
                return Array(v, depth + 1);
            case '"':
                v.kind = JsonValue::Kind::kString;
                return String(v.text);
            case 't':
                v.kind = JsonValue::Kind::kBool;
                v.boolean = true;
                return Literal("true");
            case 'f':
                v.kind = JsonValue::Kind::kBool;
                v.boolean = false;
                return Literal("false");
            case 'n':
                v.kind = JsonValue::Kind::kNull;
                return Literal("null");
            default: {
                v.kind = JsonValue::Kind::kNumber;
                std::size_t start = pos_;
                if (!Number(v.number)) return false;
                // Keeps the spelling next to the rounded double: "0.10" stays "0.10" in text.
                v.text.assign(s_.substr(start, pos_ - start));
                return true;
            }
        }
    }

    // The outermost array or object has depth 1, so a maxDepth of 64 admits 64 levels and refuses
    // the 65th. This also bounds the recursion and with it the stack.
    bool Nest(int depth) {
        if (depth > limits_.maxDepth)
            return Fail("nested deeper than " + std::to_string(limits_.maxDepth) + " levels");
        return true;
    }

    bool Array(JsonValue& v, int depth) {
        if (!Nest(depth)) return false;
        v.kind = JsonValue::Kind::kArray;
        ++pos_;
        SkipBlanks();
        if (Peek() == ']') {
            ++pos_;
            return true;
        }
        for (;;) {
            // The element is built in place. The reference to it stays valid during the nested
            // Value call, which grows the element's own items and not this vector.
            v.items.emplace_back();
            if (!Value(v.items.back(), depth)) return false;
            SkipBlanks();
            char c = Peek();
            ++pos_;
            if (c == ']') return true;
            // pos_ has already passed the unexpected byte; stepping back makes the error point at
            // it, or at the end of the text.
            if (c != ',') return --pos_, Fail("expected , or ] in the array");
            // No test for ] follows a comma, so "[1,]" goes on to Value, which refuses the
            // bracket.
            SkipBlanks();
        }
    }

    bool Object(JsonValue& v, int depth) {
        if (!Nest(depth)) return false;
        // Must be set before the members are read: find returns null for any other kind, and the
        // duplicate test below would then never match.
        v.kind = JsonValue::Kind::kObject;
        ++pos_;
        SkipBlanks();
        if (Peek() == '}') {
            ++pos_;
            return true;
        }
        for (;;) {
            // Also reached after a comma, which is how "{\"a\":1,}" is refused.
            if (Peek() != '"') return Fail("expected a member name in quotes");
            std::string key;
            std::size_t keyPos = pos_, keyLine = line_, keyLineStart = lineStart_;
            if (!String(key)) return false;
            if (v.find(key)) {
                // Goes back to the opening quote of the repeated name, so the error points there
                // and not behind it.
                pos_ = keyPos, line_ = keyLine, lineStart_ = keyLineStart;
                return Fail("the member \"" + key + "\" appears twice");
            }
            SkipBlanks();
            if (Peek() != ':') return Fail("expected : after the member name");
            ++pos_;
            SkipBlanks();
            // Name and value slot are added together, after the colon is seen, to keep keys and
            // items the same length.
            v.keys.push_back(std::move(key));
            v.items.emplace_back();
            if (!Value(v.items.back(), depth)) return false;
            SkipBlanks();
            char c = Peek();
            ++pos_;
            if (c == '}') return true;
            if (c != ',') return --pos_, Fail("expected , or } in the object");
            SkipBlanks();
        }
    }

    // Appends cp in its shortest UTF-8 form. cp must be a code point and no surrogate, which
    // String ensures before the call. For 0xE9 the top bits give 0xC0 | 3 = 0xC3 and the low six
    // give 0x80 | 0x29 = 0xA9.
    static void PutUtf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Leaves pos_ behind the fourth digit, or on the first byte that is no hexadecimal digit,
    // where the error then points.
    bool Hex4(uint32_t& cp) {
        cp = 0;
        for (int i = 0; i < 4; ++i, ++pos_) {
            char c = Peek();
            cp <<= 4;
            if (c >= '0' && c <= '9')
                cp |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                cp |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                cp |= static_cast<uint32_t>(c - 'A' + 10);
            else
                return Fail("\\u needs four hexadecimal digits");
        }
        return true;
    }

    // One UTF-8 sequence starting at pos_, copied to out; shortest forms only, no surrogates.
    bool Utf8(std::string& out) {
        auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s_[i]); };
        unsigned char b = byte(pos_);
        // Lead bytes 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only start
        // overlong forms; both get length 0. Bytes from 0xF5 fall into the length 3 branch and are
        // refused by the next line.
        int len = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 0;
        // The length test must come before the loop, since byte() reads s_ without a bounds check.
        if (b >= 0xF5 || len == 0 || pos_ + len > s_.size()) return Fail("invalid UTF-8");
        uint32_t cp = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
        for (int i = 1; i < len; ++i) {
            unsigned char c = byte(pos_ + i);
            if ((c & 0xC0) != 0x80) return Fail("invalid UTF-8");
            cp = (cp << 6) | (c & 0x3F);
        }
        // Decoding shows what the lead byte alone cannot: E0 80 AF gives 0x2F, an overlong form,
        // and F4 90 80 80 gives 0x110000, past the last code point.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return Fail("invalid UTF-8");
        out.append(s_.substr(pos_, len));
        pos_ += len;
        return true;
    }

    bool String(std::string& out) {
        ++pos_;  // the opening quote
        for (;;) {
            if (AtEnd()) return Fail("the text ends inside a string");
            unsigned char c = static_cast<unsigned char>(s_[pos_]);
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (c < 0x20) return Fail("a control character inside a string");
            if (c >= 0x80) {
                if (!Utf8(out)) return false;
                continue;
            }
            if (c != '\\') {
                out += static_cast<char>(c);
                ++pos_;
                continue;
            }
            ++pos_;
            char e = Peek();
            // Steps over the escape letter before it is known to be valid; the default case steps
            // back for its error.
            ++pos_;
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    uint32_t cp;
                    if (!Hex4(cp)) return false;
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return Fail("a lone low surrogate");
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        uint32_t low;
                        if (s_.substr(pos_, 2) != "\\u") return Fail("a lone high surrogate");
                        pos_ += 2;
                        if (!Hex4(low)) return false;
                        if (low < 0xDC00 || low > 0xDFFF) return Fail("a lone high surrogate");
                        // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) +
                        // 0x200 = 0x1F600.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    PutUtf8(out, cp);
                    break;
                }
                default:
                    return --pos_, Fail("an unknown escape in a string");
            }
        }
    }

    bool Digits() {
        std::size_t start = pos_;
        while (Peek() >= '0' && Peek() <= '9') ++pos_;
        return pos_ > start;
    }

    // The power of ten of a number's first non-zero digit (only its sign is used; saturates
    // instead of overflowing). t is a JSON number that is not zero.
    static long DecimalExponent(std::string_view t) {
        // Adds the place of the first non-zero digit to the written exponent. For "0.001e-400" the
        // digit is 3 places behind the point, so the result is -3 - 400 = -403.
        const auto npos = std::string_view::npos;
        std::size_t exp = t.find_first_of("eE");
        std::string_view mant = t.substr(0, exp);
        std::size_t point = mant.find('.');
        std::size_t first = mant.find_first_of("123456789");
        if (first == npos) return 0;
        long e10;
        if (point == npos || first < point) {
            std::size_t endInt = point == npos ? mant.size() : point;
            e10 = static_cast<long>(std::min<std::size_t>(endInt - first, 100000)) - 1;
        } else {
            e10 = -static_cast<long>(std::min<std::size_t>(first - point, 100000));
        }
        if (exp != npos) {
            std::size_t k = exp + 1;
            bool neg = t[k] == '-';
            if (t[k] == '-' || t[k] == '+') ++k;
            long x = 0;
            // Stopping once x reaches a million keeps it below ten million, which fits a long of
            // 32 bits.
            for (; k < t.size() && x < 1000000; ++k) x = x * 10 + (t[k] - '0');
            e10 += neg ? -x : x;
        }
        return e10;
    }

    // Checks the JSON grammar by hand and then converts exactly that range, because from_chars
    // alone also takes forms such as "inf" or "5.".
    bool Number(double& out) {
        std::size_t start = pos_;
        if (Peek() == '-') ++pos_;
        // A leading zero stands alone: "012" ends after the 0, and the caller then refuses the 1.
        if (Peek() == '0') {
            ++pos_;
        } else if (!Digits()) {
            pos_ = start;
            return Fail("not a JSON value");
        }
        if (Peek() == '.') {
            ++pos_;
            if (!Digits()) return Fail("a digit must follow the decimal point");
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++pos_;
            if (Peek() == '+' || Peek() == '-') ++pos_;
            if (!Digits()) return Fail("a digit must follow the exponent mark");
        }
        auto r = std::from_chars(s_.data() + start, s_.data() + pos_, out);
        if (r.ec == std::errc::result_out_of_range) {
            // Out of range either way: a value below the smallest subnormal reads as a zero of
            // its sign (underflow is no fault), one beyond the largest double is refused.
            if (DecimalExponent(s_.substr(start, pos_ - start)) < 0) {
                // from_chars leaves out unchanged on a range error, so the zero is set here;
                // "-1e-400" reads as -0.0.
                out = s_[start] == '-' ? -0.0 : 0.0;
                return true;
            }
            // Back to the start, so the error names the number and not the byte behind it.
            pos_ = start;
            return Fail("a number beyond the range of a double");
        }
        if (r.ec != std::errc() || r.ptr != s_.data() + pos_) {
            pos_ = start;
            return Fail("not a number");
        }
        return true;
    }
};

}  // namespace

// out is cleared first, so text must not be a view into it. err is written on failure and left as
// it was on success.
bool ParseJson(std::string_view text, JsonValue& out, JsonError& err, const JsonLimits& limits) {
    out = JsonValue{};
    Reader r(text, limits, err);
    if (r.Document(out)) return true;
    // Drops whatever was built before the fault, so a caller never sees half a tree.
    out = JsonValue{};
    return false;
}

// Bytes from 0x80 up are copied as they are, so s must be valid UTF-8 for ParseJson to take the
// result back.
std::string JsonQuote(std::string_view s) {
    std::string out = "\"";
    // unsigned char is needed: with a signed char, bytes from 0x80 up would be negative and pass
    // the c < 0x20 test below.
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string JsonNumber(double v) {
    if (!std::isfinite(v)) return "null";
    char buf[32];
    // to_chars writes no terminator, so the string ends at r.ptr. The longest double takes 24
    // characters, which fits the buffer.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace velmora
