// A defensive JSON reader for files the program reads back (projects): strict RFC 8259 text,
// bounded in size, depth and count, with the line and column of the first fault.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct JsonValue {
    enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
    Kind kind = Kind::kNull;
    bool boolean = false;
    double number = 0;                 // a number, read to the nearest double
    std::string text;                  // a string's value (UTF-8); a number's text as written
    std::vector<JsonValue> items;      // an array's elements; an object's member values
    std::vector<std::string> keys;     // an object's member names, in file order, beside items
    std::size_t line = 0, column = 0;  // where the value starts (1-based)

    bool isNull() const { return kind == Kind::kNull; }
    bool isNumber() const { return kind == Kind::kNumber; }
    bool isString() const { return kind == Kind::kString; }
    bool isArray() const { return kind == Kind::kArray; }
    bool isObject() const { return kind == Kind::kObject; }
    // The member named key of an object, or null when there is none (or this is no object).
    const JsonValue* find(std::string_view key) const;
};

struct JsonLimits {
    std::size_t maxBytes = std::size_t{256} << 20;  // the whole text
    int maxDepth = 64;                              // nested arrays and objects
    std::size_t maxValues = 16u << 20;              // values of every kind, in all
};

struct JsonError {
    std::size_t line = 0, column = 0;  // 1-based; column counts bytes
    std::string what;
    // "line 3, column 14: ..."
    std::string text() const;
};

// Reads text as exactly one JSON value (white space around it allowed). A duplicate member
// name, a number beyond the double range, invalid UTF-8, a control character in a string, a
// lone surrogate escape or anything beyond the limits is refused. Returns false with err set.
bool ParseJson(std::string_view text, JsonValue& out, JsonError& err, const JsonLimits& limits = {});

// s as a JSON string literal, quotes included; control characters escaped.
std::string JsonQuote(std::string_view s);
// A double as JSON: the shortest text that reads back to v; "null" when v is not finite.
std::string JsonNumber(double v);

}  // namespace velmora
