/*
 * Reads one JSON value by recursive descent into a Json tree and reports where reading stopped if
 * the text does not fit. ParseJson clears the result and runs a Parser over the text; ParsedJson
 * wraps that for tests and turns a failure into a test failure. Within the parser, Value picks the
 * reader by the first character and calls itself for array elements and object members, with all
 * readers advancing one shared position.
 */
#include "support/json.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace velmora::test {

namespace {

// Keeps a reference to the text, which must outlive the parser. The position never passes the end
// of the text, so the substr calls in the error messages cannot throw.
class Parser {
  public:
    explicit Parser(const std::string& s) : s_(s) {}

    bool Document(Json& out, std::string& error) {
        Blank();
        if (!Value(out)) {
            // The position is where reading stopped, not where the value began: [1,] gives "bad
            // JSON at 3: ]".
            error = "bad JSON at " + std::to_string(pos_) + ": " + s_.substr(pos_, 40);
            return false;
        }
        Blank();
        if (pos_ != s_.size()) {
            error = "text after the JSON value at " + std::to_string(pos_) + ": " + s_.substr(pos_, 40);
            return false;
        }
        return true;
    }

  private:
    void Blank() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\t' || s_[pos_] == '\r'))
            ++pos_;
    }
    // Skips white space even when the character does not match, so callers can try one character
    // after another.
    bool Eat(char c) {
        Blank();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool Word(const char* w) {
        const std::string word(w);
        if (s_.compare(pos_, word.size(), word) != 0) return false;
        pos_ += word.size();
        return true;
    }
    bool String(std::string& out) {
        if (!Eat('"')) return false;
        while (pos_ < s_.size() && s_[pos_] != '"') {
            char c = s_[pos_++];
            // The cast matters where char is signed: bytes of 0x80 and up, as in UTF-8 text, would
            // otherwise be negative and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c == '\\') {
                if (pos_ >= s_.size()) return false;
                const char e = s_[pos_++];
                switch (e) {
                    case '"':
                    case '\\':
                    case '/':
                        c = e;
                        break;
                    case 'n':
                        c = '\n';
                        break;
                    case 't':
                        c = '\t';
                        break;
                    case 'r':
                        c = '\r';
                        break;
                    case 'b':
                        c = '\b';
                        break;
                    case 'f':
                        c = '\f';
                        break;
                    case 'u': {
                        if (pos_ + 4 > s_.size()) return false;
                        const long v = std::strtol(s_.substr(pos_, 4).c_str(), nullptr, 16);
                        pos_ += 4;
                        if (v >= 0x80) return false;  // the CLI escapes control characters only
                        c = static_cast<char>(v);
                        break;
                    }
                    default:
                        return false;
                }
            }
            out += c;
        }
        // The loop stops at a quote or at the end of the text; only the quote passes here, so an
        // unterminated string fails.
        return Eat('"');
    }
    bool Number(double& out) {
        const std::size_t start = pos_;
        if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
        auto digits = [&] {
            const std::size_t from = pos_;
            while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
            // Requires at least one digit, which refuses "-", "1." and "2e+".
            return pos_ > from;
        };
        if (!digits()) return false;
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            if (!digits()) return false;
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            if (!digits()) return false;
        }
        out = std::strtod(s_.substr(start, pos_ - start).c_str(), nullptr);
        return true;
    }
    bool Value(Json& v) {
        Blank();
        if (pos_ >= s_.size()) return false;
        const char c = s_[pos_];
        if (c == '{') {
            ++pos_;
            v.kind = Json::kObject;
            if (Eat('}')) return true;
            do {
                std::string key;
                Blank();
                // The key is read before count looks it up, so a repeated key fails instead of
                // overwriting the earlier member.
                if (!String(key) || !Eat(':') || v.object.count(key)) return false;
                // After a comma another member must follow, so a trailing comma fails here or at
                // the key.
                if (!Value(v.object[key])) return false;
            } while (Eat(','));
            return Eat('}');
        }
        if (c == '[') {
            ++pos_;
            v.kind = Json::kArray;
            if (Eat(']')) return true;
            do {
                // The element is added first and filled in place; nested values grow their own
                // arrays, so the reference stays valid.
                if (!Value(v.array.emplace_back())) return false;
            } while (Eat(','));
            return Eat(']');
        }
        if (c == '"') {
            v.kind = Json::kString;
            return String(v.string);
        }
        // Leaves kind untouched, relying on v being a fresh Json, whose kind is already kNull.
        if (Word("null")) return true;
        if (Word("true") || Word("false")) {
            v.kind = Json::kBool;
            // Looks back at the word just consumed: "true" ends in "ue", "false" in "se".
            v.boolean = s_[pos_ - 1] == 'e' && s_[pos_ - 2] == 'u';
            return true;
        }
        v.kind = Json::kNumber;
        return Number(v.number);
    }

    const std::string& s_;
    std::size_t pos_ = 0;
};

}  // namespace

bool ParseJson(const std::string& text, Json& out, std::string& error) {
    // Clears anything left from an earlier parse. After a failure, out can hold the part read so
    // far.
    out = Json();
    return Parser(text).Document(out, error);
}

Json ParsedJson(const std::string& text) {
    Json j;
    std::string error;
    // EXPECT_TRUE does not stop the test, so after a failure the caller goes on with an incomplete
    // value.
    EXPECT_TRUE(ParseJson(text, j, error)) << error << "\n" << text;
    return j;
}

}  // namespace velmora::test
