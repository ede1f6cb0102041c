// velmora-cli's output: numbers that read back to the same value, JSON strings.
#pragma once

#include <string>

#include "errors/types.h"

namespace velmora::cli {

// Shortest decimal text that reads back to the same DATATYPE value; "null" when not finite.
std::string Num(DATATYPE v);
// s as a JSON string literal, quotes included.
std::string JsonString(const std::string& s);

}  // namespace velmora::cli
