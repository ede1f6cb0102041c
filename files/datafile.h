// The data file: one point per line, x then y; other lines are skipped.
#pragma once

#include <string>

namespace velmora {

// Counts the data lines; -1 on failure (message shown).
int ScanFile(const std::string& path);
// Stores the points into curveFit from row 0; the number stored, -1 on failure.
int ReadFile(const std::string& path);
// Writes all points; 0 on success, 1 on failure (the old file untouched).
int WriteFile(const std::string& path);

}  // namespace velmora
