// The data file: one point per line, x then y, any other lines skipped; written "x\ty\n".
#pragma once

#include <string>
#include <vector>

#include "errors/types.h"

namespace velmora {

// Lines are read in pieces of at most this many characters, each judged as a line of its own.
constexpr int kLinePiece = 254;

// Counts the data lines and sets curveFit.nFileColumns to 2. -1 on failure (message shown):
// the file cannot be read, a data line holds fewer than two numbers, or it has more data lines
// than a data set can hold (kMaxPoints).
int ScanFile(const std::string& path);

// Stores the points of the file into the columns of curveFit from row 0 and returns how many;
// the columns must have been sized (ScanFile, nPoints, ApplicationInit). -1 on failure (message
// shown), and then the columns are as they were: the file is read completely first, and a file
// with more data lines than the columns hold is refused, never stored beyond them.
int ReadFile(const std::string& path);

// The points of a file read into scratch columns, at most limit of them; -1 on failure as for
// ReadFile (the too-many message names limit).
struct DataPoints {
    std::vector<DATATYPE> x, y;
};
int ReadPoints(const std::string& path, DataPoints& points, int limit);

// Writes all curveFit.nPoints points. The text goes to a temporary file beside path, which
// replaces path only when every write and the close succeeded; 0 on success, 1 on failure
// (message shown, the old file untouched). Each value is written in the shortest form that
// reads back to the same value (FormatNumber).
int WriteFile(const std::string& path);

// The data-line test and the conversion of one line (piece) as the reader applies them:
// 0 when the line is not a data line, 1 with x and y when it is one, -1 when it is one that
// does not yield two numbers.
int ConvertDataLine(const std::string& line, DATATYPE& x, DATATYPE& y);

}  // namespace velmora
