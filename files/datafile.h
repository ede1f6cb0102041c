// The data file: one point per line, x then y, any other lines skipped; written "x\ty\n". The
// same reader also takes other columns of each line, and CSV files (quoted fields, a header row
// naming the columns, a decimal comma), for the CLI's options and the desktop's Import.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/curvefit.h"
#include "errors/types.h"

namespace velmora {

// Lines are read in pieces of at most this many characters, each judged as a line of its own.
constexpr int kLinePiece = 254;
// The most bytes a data file may hold: as many maximal lines (a piece and CR LF) as a data set
// holds points. A larger file is refused before it is read.
constexpr long long kMaxDataFileBytes = static_cast<long long>(kMaxPoints) * (kLinePiece + 2);
// The longest CSV record (an unclosed quote would otherwise take in the rest of the file).
constexpr int kMaxCsvRecord = 65536;

// How the points are taken from a file. The defaults are the program's own format.
struct ReadOptions {
    // The 1-based numbers of x and y on a data line (or fields of a CSV record).
    int xColumn = 1, yColumn = 2;
    // CSV only: the columns by their names in the header row (instead of the numbers).
    std::string xName, yName;
    // The column of each point's σ (the standard deviation of its y), read only when asked for:
    // 0 (and no name) reads none, as the program's format ignores any further value. A σ that is
    // missing, not above 0 or not finite refuses the file, naming its line.
    int sigmaColumn = 0;
    std::string sigmaName;
    bool readsSigma() const { return sigmaColumn > 0 || !sigmaName.empty(); }
    bool csv = false;           // RFC 4180: fields separated by ',' (';' with decimalComma), "..." quoting
    bool decimalComma = false;  // ',' is the decimal mark
};

// Counts the data lines and sets curveFit.nFileColumns to 2 and curveFit.skippedLines to the
// non-blank lines that were not data. -1 on failure (message shown): the file cannot be read or
// is no regular file, is too large, a data line does not hold the numbers (its line number and
// text are shown), or it has more data lines than a data set can hold (kMaxPoints).
int ScanFile(const std::string& path, const ReadOptions& options = {});

// Stores the points of the file into the columns of curveFit from row 0 and returns how many;
// the columns must have been sized (ScanFile, nPoints, ApplicationInit). -1 on failure (message
// shown), and then the columns are as they were: the file is read completely first, and a file
// with more data lines than the columns hold is refused, never stored beyond them.
int ReadFile(const std::string& path);

// The points of a file read into scratch columns, at most limit of them; -1 on failure as for
// ReadFile (the too-many message names limit).
struct DataPoints {
    std::vector<DATATYPE> x, y;
    std::vector<DATATYPE> sigma;  // beside each point when the options read a σ column
    std::string xName, yName;     // a CSV header row's names of the x and y columns (else empty)
    int skippedLines = 0;         // non-blank lines that were not data lines
    // Lines read in a way a user would not expect, each naming its line: the first
    // kMaxReadWarnings, then one line telling how many more there were (ReadWarningTexts).
    std::vector<std::string> warnings;
    int warnedLines = 0;
};

constexpr int kMaxReadWarnings = 5;

// Why a line the reader takes as it stands is likely not what its writer meant, or empty: a comma
// inside a number ("2,500" read as 2 and 500), a date or a range ("2021-03-04" read as 2021, -3,
// -4), a minus or a digit that only looks like one (U+2212, fullwidth digits), which the reader
// skips or reads as a separator. kind is ConvertDataLine's answer for the line, x and y what it read.
std::string DataLineWarning(
    const std::string& line, const ReadOptions& options, int kind, DATATYPE x, DATATYPE y);

// The warnings of a read as a shell shows them: one text per line named, then "N more lines ..."
// when there were more.
std::vector<std::string> ReadWarningTexts(const DataPoints& points);

// The text encoding a data file is in when it is one the reader cannot take ("UTF-16
// (little-endian)", "UTF-32 (big-endian)"): a byte-order mark, or the NUL bytes every second or
// fourth byte that such text holds. Empty for 8-bit and UTF-8 text.
std::string WideTextEncoding(std::string_view start);
int ReadPoints(const std::string& path, DataPoints& points, int limit, const ReadOptions& options = {});

// Writes all curveFit.nPoints points (x, y and, when the data set has them, σ, tab-separated). The text goes
// to a temporary file beside path, which replaces path only when every write and the close succeeded;
// kFailed on failure (message shown, the old file untouched). Each value is written in the shortest form
// that reads back to the same value (FormatNumber).
enum class WriteOutcome { kWritten, kFailed };
WriteOutcome WriteFile(const std::string& path);

// The data-line test and the conversion of one line (piece) as the reader applies them:
// 0 when the line is not a data line, 1 with x and y when it is one, -1 when it is one that
// does not yield two numbers (why, when given, then says what is wrong with it).
int ConvertDataLine(const std::string& line, DATATYPE& x, DATATYPE& y, std::string* why = nullptr);
int ConvertDataLine(const std::string& line,
                    const ReadOptions& options,
                    DATATYPE& x,
                    DATATYPE& y,
                    std::string* why = nullptr);
// The same with the σ column of the options into sigma (left alone when they read none).
int ConvertDataLine(const std::string& line,
                    const ReadOptions& options,
                    DATATYPE& x,
                    DATATYPE& y,
                    DATATYPE& sigma,
                    std::string* why);

// Why a σ cannot weigh a point ("σ is 0: ..."), or empty when it is above 0 and finite.
std::string SigmaProblem(DATATYPE sigma);

// The largest value of DATATYPE as the refusals name it ("3.4e38").
std::string LargestNumberText();

}  // namespace velmora
