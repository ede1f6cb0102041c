// A strict reader of the JSON the CLI prints, for tests that check its shape.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velmora::test {

struct Json {
    enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<Json> array;
    std::map<std::string, Json> object;

    bool has(const std::string& key) const { return kind == kObject && object.count(key) > 0; }
    const Json& operator[](const std::string& key) const { return object.at(key); }
    const Json& operator[](std::size_t i) const { return array.at(i); }
};

// Parses text, which must hold exactly one JSON value (white space around it allowed). false
// with error set when it does not.
bool ParseJson(const std::string& text, Json& out, std::string& error);
// The JSON value text holds; a test failure naming the fault and the text where it holds none.
Json ParsedJson(const std::string& text);

}  // namespace velmora::test
