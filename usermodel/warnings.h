// Warnings on a user-model expression: the places where the interpreter's reading (which stored
// models keep) differs from what people usually mean, each with the reading taken and how to
// write the other one.
#pragma once

#include <string>
#include <vector>

namespace velmora {

// One text per finding, in the order of the text, with the 1-based character position:
//   a unary minus directly before a power ("-x^2" is (−x)^2),
//   a number with an explicit exponent plus ("1e+3" is 1e followed by +3, that is 4),
//   a number run into letters ("2x" is 2),
//   text ignored after a character the reader does not know ("a*x;b" is a*x).
// The expression need not be valid; nothing is evaluated.
std::vector<std::string> ExpressionWarnings(const std::string& text);

}  // namespace velmora
