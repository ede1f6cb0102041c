// velmora-cli's output: numbers that read back to the same value, JSON strings.
#pragma once

#include <optional>
#include <string>

#include "errors/types.h"

namespace velmora::cli {

// Shortest decimal text that reads back to the same value, in the C locale's form; "null" when
// not finite or absent. The statistics are double in both builds.
std::string Num(double v);
#ifndef VELMORA_DOUBLE
std::string Num(float v);
#endif
std::string Num(const std::optional<double>& v);
// s as a JSON string literal, quotes included.
std::string JsonString(const std::string& s);

// A failed run as --json reports it: the error class of the program's fault (-1 when it is not
// one: a usage or input-file error), its message and its detail.
struct JsonError {
    int code = -1;
    std::string message, detail;
    std::string status;  // fit: "diverged" or "stopped" when the fit ended so
};
// {"error": {"code": c, "message": "...", "detail": "..."}} (code null when not a fault class),
// with "status" beside "error" when set.
std::string ErrorJson(const JsonError& e);

// The error class and detail of a message the program showed for a fault (the formats of the
// error classes), or false when text is no such message.
bool ParseFaultMessage(const std::string& text, int& code, std::string& detail);

// The code of a fit the program refused on these data rather than failed to compute: the number
// of the message that says why (71 the splines need ascending x without repeats, 72 the curve's
// stored form would miss the data, 73 the powers of x cannot hold the regression), or the class
// of too many points (12) for the splines' limits on the count; -1 when text is no such message.
int RefusalCode(const std::string& text);

}  // namespace velmora::cli
