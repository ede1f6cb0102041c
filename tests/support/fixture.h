// Shared test fixtures: the scripted headless host of the running test, files, the CLI.
#pragma once

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "errors/types.h"
#include "headless/headlesshost.h"

namespace velmora {

// Text checks: EXPECT_THAT(r.err, HasSubstr("refused")), which shows the whole text on failure.
using ::testing::HasSubstr;
using ::testing::Not;

}  // namespace velmora

namespace velmora::test {

// The headless host installed for the running test (fresh for each test, echo off).
HeadlessHost& Host();

// Writes text to path (relative to the test's own temporary directory).
void WriteTextFile(const std::string& path, const std::string& text);
std::string ReadTextFile(const std::string& path);

// Fills curveFit with the points (x[i], y[i]) as an opened document would be, then examines it.
void LoadPoints(const std::vector<DATATYPE>& x, const std::vector<DATATYPE>& y);

// The velmora-cli built with these tests.
const char* CliPath();

struct CliResult {
    int status = -1;
    std::string out, err;
};
// Runs velmora-cli with the arguments (each passed as one argument, no shell), standard input
// empty or holding input.
CliResult RunCli(const std::vector<std::string>& args);
CliResult RunCli(const std::vector<std::string>& args, const std::string& input);

// A table's or an export's expected text as written in the float build ("%f": "1.250000"), as
// the running build writes it: unchanged in the float build; in the double build each such number
// in its shortest form ("1.25", "-3", "0"), which is what the double build writes for values that
// six decimals hold exactly.
std::string AsWritten(const std::string& floatText);

// Skips the running test in the double-precision build (for facts of float rounding).
#define VELMORA_FLOAT_ONLY()                                               \
    do {                                                                   \
        if (!::velmora::GetPrecision()) GTEST_SKIP() << "float-only fact"; \
    } while (0)

}  // namespace velmora::test
