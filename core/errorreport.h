// ErrorHandle, which reports a caught ErrorInfo, and the text it shows.
#pragma once

#include <string>

#include "errors/error.h"

namespace velmora {

// Reports a caught error through the Host's error dialog. While a batch runs it shows nothing
// and sets e.code to 10; code 9 is never shown.
void ErrorHandle(ErrorInfo& e);

// " It cannot be read from character N on." for a syntax error at position (0-based).
std::string SyntaxPositionText(int position);

// The formatted message text that ErrorHandle shows for e.
std::string ErrorMessageText(const ErrorInfo& e);

}  // namespace velmora
