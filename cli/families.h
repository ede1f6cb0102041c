// The --families option shared by velmora-cli's commands that run over model families.
#pragma once

#include <string>

namespace velmora::cli {

// Every family bit of the catalogue (kFamInterpolation .. kFamYieldDensity).
constexpr int kAllFamilies = 1023;

// Reads a family list: comma-separated names (linear, polynomial, exponential, power, growth,
// sigmoidal, yield, misc, interpolation, user, all; case-insensitive) or one number, the mask of
// ModelFamily bits (decimal, or hex with 0x). Returns true with mask set, or false with error
// naming what was wrong. An empty list, an unknown name or a mask of no known bit is refused.
bool ParseFamilies(const std::string& text, int& mask, std::string& error);

// The usage text of the option: the names it takes.
const char* FamiliesHelp();

}  // namespace velmora::cli
