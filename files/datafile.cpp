// Reading and writing the data file. Both passes read the file in pieces of at most 254
// characters (a longer line gives several pieces, each judged as a line of its own); CR LF, LF
// and CR alone end a line, and a UTF-8 byte-order mark at the start is skipped. A piece is a data
// line when its first character after blanks is a digit, a '.' before a digit, or a '-' or '+'
// before either; every character outside "1234567890eEdD+-. " is then a separator, and the first
// two numbers are x and y. A line that starts with '+' but holds fewer than two numbers is a
// comment ("+1 sigma") and skipped.
#include "files/datafile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "core/curvefit.h"
#include "core/resources.h"
#include "platform/host.h"
#include "platform/numbertext.h"
#include "platform/replacefile.h"
#include "platform/waitcursor.h"

namespace velmora {

namespace {

// String ids of the file messages: caption, and the texts for a failed write and a failed open.
constexpr int kFileCaption = 41, kCannotWrite = 42, kCannotOpen = 43;

// The hourglass for the whole of a file routine, restored on every way out; a routine called
// by another, or during a fit, leaves it to the outer one.
using WaitCursor = WaitCursorScope;

void FileMessage(const std::string& text) {
    if (host) host->messageBox(LoadString(kFileCaption), text, MB_OK | MB_ICONEXCLAMATION);
}

std::string TooManyPointsText(int limit) {
    return "The file holds more than " + std::to_string(limit) +
           " data points, more than the data set can hold.";
}

std::string TooLargeText() {
    return "The file is larger than " + std::to_string(kMaxDataFileBytes) + " bytes, more than " +
           std::to_string(kMaxPoints) + " data lines can hold.";
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The line as a refusal shows it: without its line end, control characters as '?', at most 40
// characters.
std::string Shown(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    std::string out;
    for (char c : line.substr(0, 40)) out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    if (line.size() > 40) out += "...";
    return out;
}

std::string Count(int n) {
    static const char* const kWords[] = {
        "", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
    return n >= 1 && n <= 9 ? kWords[n] : std::to_string(n);
}

std::string BeyondText(std::string_view number) {
    return std::string(number) + " is beyond the largest number this build can hold (" + LargestNumberText() +
           ").";
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Opens a regular file for reading without waiting on it (a FIFO never blocks the open); a
// folder, a device or a pipe is refused, and so is a file beyond the size limit. Null with the
// reason in why.
File OpenRegular(const std::string& path, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = LoadString(kCannotOpen);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "The file is a folder, not a data file."
                                  : "The file is a device or a pipe, not a data file.";
        ::close(fd);
        return nullptr;
    }
    if (st.st_size > kMaxDataFileBytes) {
        why = TooLargeText();
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    File f(::fdopen(fd, "rb"));
    if (!f) {
        ::close(fd);
        why = LoadString(kCannotOpen);
    }
    return f;
}

// The bytes of the file, a byte-order mark at its start skipped, at most kMaxDataFileBytes of
// them (a file that grows while it is read is stopped there).
class ByteReader {
  public:
    explicit ByteReader(std::FILE* f) : f_(f) {}

    int Get() {
        if (pushback_ >= 0) {
            const int c = pushback_;
            pushback_ = -1;
            return c;
        }
        if (pos_ == len_) {
            if (eof_) return EOF;
            len_ = std::fread(buf_, 1, sizeof buf_, f_);
            pos_ = 0;
            if (first_) {
                first_ = false;
                if (len_ >= 3 && std::memcmp(buf_, "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
            }
            if (len_ == 0) {
                eof_ = true;
                error_ = std::ferror(f_) != 0;
                return EOF;
            }
            total_ += static_cast<long long>(len_);
            if (total_ > kMaxDataFileBytes) {
                tooLarge_ = true;
                eof_ = true;
                len_ = pos_ = 0;
                return EOF;
            }
            if (pos_ == len_) return Get();
        }
        return static_cast<unsigned char>(buf_[pos_++]);
    }
    void Unget(int c) { pushback_ = c; }
    // A read error (a file that vanished under us) is no end of file.
    bool failed() const { return error_; }
    bool tooLarge() const { return tooLarge_; }

  private:
    std::FILE* f_;
    char buf_[1 << 16];
    std::size_t pos_ = 0, len_ = 0;
    long long total_ = 0;
    int pushback_ = -1;
    bool eof_ = false, error_ = false, tooLarge_ = false, first_ = true;
};

// The line reader: pieces of up to kLinePiece characters, ending after the first line end when
// it fits; CR LF and CR alone read as LF.
class PieceReader {
  public:
    explicit PieceReader(ByteReader& in) : in_(in) {}

    bool Next(std::string& piece) {
        piece.clear();
        lineOfPiece_ = nextLine_;
        while (piece.size() < static_cast<std::size_t>(kLinePiece)) {
            int c = in_.Get();
            if (c == EOF) break;
            if (c == '\r') {
                const int d = in_.Get();
                if (d != '\n' && d != EOF) in_.Unget(d);
                c = '\n';
            }
            piece.push_back(static_cast<char>(c));
            if (c == '\n') {
                ++nextLine_;
                break;
            }
        }
        return !piece.empty();
    }
    // The line number (from 1) of the piece last returned.
    int line() const { return lineOfPiece_; }

  private:
    ByteReader& in_;
    int lineOfPiece_ = 1, nextLine_ = 1;
};

// A CSV record: its fields, and the line it starts on. Line ends outside quotes end it; inside
// quotes they belong to the field; "" in a quoted field is one quote.
class CsvReader {
  public:
    CsvReader(ByteReader& in, char separator) : in_(in), sep_(separator) {}

    // false at the end of the file; tooLong when a record exceeds kMaxCsvRecord characters.
    bool Next(std::vector<std::string>& fields, bool& tooLong) {
        fields.assign(1, std::string());
        tooLong = false;
        line_ = nextLine_;
        std::size_t size = 0;
        bool quoted = false, any = false;
        for (;;) {
            int c = in_.Get();
            if (c == EOF) return any;
            any = true;
            if (++size > static_cast<std::size_t>(kMaxCsvRecord)) {
                tooLong = true;
                return true;
            }
            if (c == '\r') {
                const int d = in_.Get();
                if (d != '\n' && d != EOF) in_.Unget(d);
                c = '\n';
            }
            if (c == '\n') ++nextLine_;
            if (quoted) {
                if (c == '"') {
                    const int d = in_.Get();
                    if (d == '"') {
                        fields.back() += '"';
                    } else {
                        quoted = false;
                        if (d != EOF) in_.Unget(d);
                    }
                } else {
                    fields.back() += static_cast<char>(c);
                }
            } else if (c == '"') {
                quoted = true;
            } else if (c == sep_) {
                fields.emplace_back();
            } else if (c == '\n') {
                return true;
            } else {
                fields.back() += static_cast<char>(c);
            }
        }
    }
    int line() const { return line_; }

  private:
    ByteReader& in_;
    char sep_;
    int line_ = 1, nextLine_ = 1;
};

// The number read at [r.start, r.end) of the cleaned line was "0" (or "-0", "+0") written
// before an 'x': a hexadecimal number, which the cleaning would have split into two.
bool IsHexPrefix(const std::string& raw, const std::string& cleaned, const NumberRead& r) {
    if (r.end >= raw.size() || (raw[r.end] != 'x' && raw[r.end] != 'X')) return false;
    std::size_t i = r.start;
    if (cleaned[i] == '+' || cleaned[i] == '-') ++i;
    return r.end - i == 1 && cleaned[i] == '0';
}

// "1e" and "1e+" are prefixes of a number but none: the scanner's conversion fails there.
bool EndsInExponentMark(const std::string& cleaned, const NumberRead& r) {
    return r.end < cleaned.size() && (cleaned[r.end] == 'e' || cleaned[r.end] == 'E');
}

// The text of the number that starts at pos of the cleaned line, as far as a number's
// characters go.
std::string_view NumberTextAt(const std::string& cleaned, std::size_t pos) {
    std::size_t end = pos;
    while (end < cleaned.size() && cleaned[end] != ' ') ++end;
    return std::string_view(cleaned).substr(pos, end - pos);
}

// One CSV field as a number: the whole field, blanks around it allowed.
enum class FieldRead { kOk, kNoNumber, kOutOfRange };
FieldRead ReadField(std::string field, bool decimalComma, DATATYPE& v) {
    if (decimalComma) std::replace(field.begin(), field.end(), ',', '.');
    const NumberRead r = ReadNumber(field, 0);
    if (r.status == NumberRead::kOutOfRange) return FieldRead::kOutOfRange;
    if (!r.ok() || field.find_first_not_of(" \t", r.end) != std::string::npos) return FieldRead::kNoNumber;
    v = r.value;
    return FieldRead::kOk;
}

std::string Trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// One pass over a file in the program's format (with the options' columns and decimal mark).
// store(x, y) is called for each point; more than limit data lines refuse the file. The count, or
// -1 with the reason in why.
template <class Store>
int PlainPass(ByteReader& in,
              const ReadOptions& options,
              int limit,
              int& skipped,
              std::string& why,
              DataPoints* warned,
              Store store) {
    PieceReader reader(in);
    std::string piece;
    int n = 0;
    while (reader.Next(piece)) {
        DATATYPE x = 0, y = 0, sigma = 1;
        std::string reason;
        const int kind = ConvertDataLine(piece, options, x, y, sigma, &reason);
        if (warned && kind >= 0) {
            if (std::string w = DataLineWarning(piece, options, kind, x, y); !w.empty()) {
                if (warned->warnedLines++ < kMaxReadWarnings)
                    warned->warnings.push_back("Line " + std::to_string(reader.line()) + ": " + w);
            }
        }
        if (kind == 0) {
            if (piece.find_first_not_of(" \t\n") != std::string::npos && piece[0] != '\0') ++skipped;
            continue;
        }
        if (kind < 0) {
            why = "Line " + std::to_string(reader.line()) + ": " + reason;
            return -1;
        }
        if (n >= limit) {
            why = TooManyPointsText(limit);
            return -1;
        }
        store(x, y, sigma);
        ++n;
    }
    return n;
}

// The column of a name in the header row, or -1.
int ColumnNamed(const std::vector<std::string>& header, const std::string& name) {
    for (std::size_t i = 0; i < header.size(); ++i)
        if (Trimmed(header[i]) == name) return static_cast<int>(i);
    return -1;
}

// One pass over a CSV file. A header row's names of the x and y columns go to named, when given.
template <class Store>
int CsvPass(
    ByteReader& in, const ReadOptions& options, int limit, std::string& why, DataPoints* named, Store store) {
    CsvReader reader(in, options.decimalComma ? ';' : ',');
    std::vector<std::string> fields;
    int xi = options.xColumn - 1, yi = options.yColumn - 1, si = options.sigmaColumn - 1;
    const bool byName = !options.xName.empty() || !options.yName.empty() || !options.sigmaName.empty();
    bool first = true;
    int n = 0;
    bool tooLong = false;
    while (reader.Next(fields, tooLong)) {
        const std::string at = "Line " + std::to_string(reader.line()) + ": ";
        if (tooLong) {
            why = at + "a record longer than " + std::to_string(kMaxCsvRecord) +
                  " characters (a quote that is never closed?).";
            return -1;
        }
        if (fields.size() == 1 && Trimmed(fields[0]).empty()) continue;  // a blank line
        DATATYPE x = 0, y = 0, sigma = 1;
        if (first) {
            first = false;
            // The first record names the columns when it is not a record of numbers.
            auto keepNames = [&] {
                if (!named) return;
                const int count = static_cast<int>(fields.size());
                if (xi >= 0 && xi < count) named->xName = Trimmed(fields[xi]);
                if (yi >= 0 && yi < count) named->yName = Trimmed(fields[yi]);
            };
            if (byName) {
                if (!options.xName.empty()) xi = ColumnNamed(fields, options.xName);
                if (!options.yName.empty()) yi = ColumnNamed(fields, options.yName);
                if (!options.sigmaName.empty()) si = ColumnNamed(fields, options.sigmaName);
                for (const auto& [index, name] : {std::pair{xi, options.xName},
                                                  std::pair{yi, options.yName},
                                                  std::pair{si, options.sigmaName}}) {
                    if (name.empty() && index < 0) continue;  // no σ column
                    if (index >= 0) continue;
                    std::string names;
                    for (const std::string& f : fields) names += (names.empty() ? "" : ", ") + Trimmed(f);
                    why = "The header row has no column named \"" + name + "\" (it has " + names + ").";
                    return -1;
                }
                keepNames();
                continue;
            }
            const bool numbers = static_cast<int>(fields.size()) > std::max({xi, yi, si}) &&
                                 ReadField(fields[xi], options.decimalComma, x) == FieldRead::kOk &&
                                 ReadField(fields[yi], options.decimalComma, y) == FieldRead::kOk;
            if (!numbers) {
                keepNames();
                continue;
            }
        }
        const int need = std::max({xi, yi, si});
        if (static_cast<int>(fields.size()) <= need) {
            why = at + "\"" + Shown(fields[0]) + "\"... holds " + std::to_string(fields.size()) +
                  (fields.size() == 1 ? " field" : " fields") + ", fewer than column " +
                  std::to_string(need + 1) + " needs.";
            return -1;
        }
        for (const auto& [index, value] : {std::pair{xi, &x}, std::pair{yi, &y}, std::pair{si, &sigma}}) {
            if (index < 0) continue;
            const FieldRead r = ReadField(fields[index], options.decimalComma, *value);
            if (r == FieldRead::kOk) continue;
            why = at + (r == FieldRead::kOutOfRange ? BeyondText(Trimmed(fields[index]))
                                                    : "field " + std::to_string(index + 1) + " (\"" +
                                                          Shown(fields[index]) + "\") is not a number.");
            return -1;
        }
        if (si >= 0) {
            if (const std::string problem = SigmaProblem(sigma); !problem.empty()) {
                why = at + problem;
                return -1;
            }
        }
        if (n >= limit) {
            why = TooManyPointsText(limit);
            return -1;
        }
        store(x, y, sigma);
        ++n;
    }
    return n;
}

// One pass over the file, either format. The count, or -1 after the message.
template <class Store>
int Pass(const std::string& path,
         const ReadOptions& options,
         int limit,
         int& skipped,
         DataPoints* warned,
         Store store) {
    skipped = 0;
    std::string why;
    File f = OpenRegular(path, why);
    if (!f) {
        FileMessage(why);
        return -1;
    }
    // Text in 16 or 32 bits a character reads as no data at all: refused, naming its encoding.
    char start[512];
    const std::size_t got = std::fread(start, 1, sizeof start, f.get());
    if (const std::string wide = WideTextEncoding(std::string_view(start, got)); !wide.empty()) {
        FileMessage("The file is " + wide + " text, which is not read here. Save it as UTF-8 or plain text.");
        return -1;
    }
    std::rewind(f.get());
    ByteReader in(f.get());
    const int n = options.csv ? CsvPass(in, options, limit, why, warned, store)
                              : PlainPass(in, options, limit, skipped, why, warned, store);
    if (n >= 0 && in.tooLarge()) why = TooLargeText();
    if (n >= 0 && why.empty() && in.failed()) why = LoadString(kCannotOpen);
    if (!why.empty()) {
        FileMessage(why);
        return -1;
    }
    return n;
}

// The points, one "x\ty\n" line each, written in chunks; false when a write failed.
bool WritePoints(std::FILE* f) {
    const CurveFit& cf = curveFit;
    std::string chunk;
    chunk.reserve(1 << 16);
    bool ok = true;
    const DATATYPE* sigma = cf.sigmaValues();
    for (int i = 0; i < cf.nPoints && ok; ++i) {
        chunk += FormatNumber(cf.x()[i]);
        chunk += '\t';
        chunk += FormatNumber(cf.y()[i]);
        if (sigma) {
            chunk += '\t';
            chunk += FormatNumber(sigma[i]);
        }
        chunk += '\n';
        if (chunk.size() >= (1 << 16) - 128 || i + 1 == cf.nPoints) {
            ok = std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size();
            chunk.clear();
        }
    }
    return ok;
}

}  // namespace

std::string LargestNumberText() {
    char buf[32];
    const auto r = std::to_chars(
        buf, buf + sizeof buf, std::numeric_limits<DATATYPE>::max(), std::chars_format::scientific, 1);
    std::string s(buf, r.ptr);
    if (const auto plus = s.find("e+"); plus != std::string::npos) s.erase(plus + 1, 1);
    return s;
}

int ConvertDataLine(const std::string& piece, DATATYPE& x, DATATYPE& y, std::string* why) {
    return ConvertDataLine(piece, ReadOptions{}, x, y, why);
}

int ConvertDataLine(
    const std::string& piece, const ReadOptions& options, DATATYPE& x, DATATYPE& y, std::string* why) {
    DATATYPE sigma = 1;
    ReadOptions plain = options;
    plain.sigmaColumn = 0;
    return ConvertDataLine(piece, plain, x, y, sigma, why);
}

std::string SigmaProblem(DATATYPE sigma) {
    if (std::isnan(sigma)) return "the σ is not a number: each σ must be a positive number.";
    if (!(sigma > 0)) return "the σ is " + FormatNumber(sigma) + ": each σ must be a positive number.";
    if (!std::isfinite(sigma)) return "the σ is infinite: each σ must be a finite number.";
    return {};
}

int ConvertDataLine(const std::string& piece,
                    const ReadOptions& options,
                    DATATYPE& x,
                    DATATYPE& y,
                    DATATYPE& sigma,
                    std::string* why) {
    // The line ends at its first zero byte, as a C string would.
    std::string raw(piece.c_str());
    if (options.decimalComma) std::replace(raw.begin(), raw.end(), ',', '.');
    std::size_t i = raw.find_first_not_of(" \t");
    if (i == std::string::npos) return 0;
    auto digitAt = [&](std::size_t k) { return k < raw.size() && IsDigit(raw[k]); };
    auto numberAt = [&](std::size_t k) {
        return digitAt(k) || (k < raw.size() && raw[k] == '.' && digitAt(k + 1));
    };
    const bool plus = raw[i] == '+' && numberAt(i + 1);
    if (!numberAt(i) && !(raw[i] == '-' && numberAt(i + 1)) && !plus) return 0;

    std::string cleaned = raw;
    for (char& c : cleaned)
        if (!std::strchr("1234567890eEdD+-. ", c)) c = ' ';

    // The numbers in order as "%g %g ..." converts them, up to the last column wanted; 'd' and
    // 'D' are no exponent marks, so "1.5d3" ends the first number at d and the next conversion
    // fails there.
    const int wanted = std::max({options.xColumn, options.yColumn, options.sigmaColumn});
    std::size_t pos = 0;
    for (int k = 1; k <= wanted; ++k) {
        const NumberRead r = ReadNumber(cleaned, pos);
        if (r.status == NumberRead::kOutOfRange) {
            if (why) *why = BeyondText(NumberTextAt(cleaned, r.start));
            return -1;
        }
        if (!r.ok() || EndsInExponentMark(cleaned, r) || IsHexPrefix(raw, cleaned, r)) {
            if (plus) return 0;  // "+1 sigma": a comment, skipped
            if (why)
                *why = "\"" + Shown(piece.c_str()) + "\" holds fewer than " + Count(wanted) + " numbers.";
            return -1;
        }
        if (k == options.xColumn) x = r.value;
        if (k == options.yColumn) y = r.value;
        if (k == options.sigmaColumn) sigma = r.value;
        pos = r.end;
    }
    if (options.sigmaColumn > 0) {
        if (const std::string problem = SigmaProblem(sigma); !problem.empty()) {
            if (why) *why = "\"" + Shown(piece.c_str()) + "\": " + problem;
            return -1;
        }
    }
    return 1;
}

namespace {

// The characters that look like a minus sign or a digit but are none here, in UTF-8.
struct LookAlike {
    const char* bytes;
    const char* name;
    bool minus;
};
constexpr LookAlike kLookAlikes[] = {
    {"\xE2\x88\x92", "a Unicode minus sign (U+2212)", true},
    {"\xE2\x80\x93", "an en dash (U+2013)", true},
    {"\xE2\x80\x92", "a figure dash (U+2012)", true},
    {"\xEF\xB9\xA3", "a small hyphen-minus (U+FE63)", true},
    {"\xEF\xBC\x8D", "a fullwidth hyphen-minus (U+FF0D)", true},
    {"\xEF\xBC\x8E", "a fullwidth full stop (U+FF0E)", false},
};

// The look-alike at position i of text, if any; fullwidth digits (U+FF10..U+FF19) too.
const char* LookAlikeAt(std::string_view text, std::size_t i, bool& minus) {
    for (const LookAlike& l : kLookAlikes)
        if (text.substr(i, std::strlen(l.bytes)) == l.bytes) {
            minus = l.minus;
            return l.name;
        }
    if (i + 2 < text.size() && text[i] == '\xEF' && text[i + 1] == '\xBC' &&
        static_cast<unsigned char>(text[i + 2]) >= 0x90 && static_cast<unsigned char>(text[i + 2]) <= 0x99) {
        minus = false;
        return "a fullwidth digit (U+FF10..U+FF19)";
    }
    return nullptr;
}

std::string Quoted(const std::string& line) {
    return "\"" + Shown(line.c_str()) + "\"";
}

}  // namespace

std::string DataLineWarning(
    const std::string& piece, const ReadOptions& options, int kind, DATATYPE x, DATATYPE y) {
    if (options.csv) return {};
    const std::string line(piece.c_str());
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    // A look-alike where a number would be: the line is skipped as text, or its sign is lost.
    for (std::size_t i = first; i < line.size(); ++i) {
        bool minus = false;
        const char* name = LookAlikeAt(line, i, minus);
        if (!name) continue;
        if (kind == 0 && i == first)
            return Quoted(line) + " starts with " + name +
                   ", so it was skipped as a line of text; write the ASCII '-' and digits '0'-'9'";
        if (kind == 1)
            return Quoted(line) + " holds " + name +
                   ", which is no part of a number here: read as x = " + FormatNumber(x) +
                   ", y = " + FormatNumber(y);
        return {};
    }
    if (kind != 1) return {};
    const auto digit = [&](std::size_t k) { return k < line.size() && IsDigit(line[k]); };
    for (std::size_t i = first + 1; i + 1 < line.size(); ++i) {
        if (!digit(i - 1) || !digit(i + 1)) continue;
        const bool comma = line[i] == ',' && !options.decimalComma;
        const bool range = line[i] == '-' || line[i] == '/' || line[i] == ':';
        if (!comma && !range) continue;  // formatted only for a warning: every line passes here
        const std::string read = "read as x = " + FormatNumber(x) + ", y = " + FormatNumber(y);
        if (comma)
            return Quoted(line) + " was " + read +
                   ": a comma inside a number separates two numbers here (a decimal comma needs "
                   "--decimal-comma; thousands separators are not read)";
        return Quoted(line) + " was " + read + ": a date, a time or a range (" + line.substr(i - 1, 3) +
               ") is read as separate numbers";
    }
    return {};
}

std::vector<std::string> ReadWarningTexts(const DataPoints& points) {
    std::vector<std::string> out = points.warnings;
    const int more = points.warnedLines - static_cast<int>(points.warnings.size());
    if (more > 0)
        out.push_back(std::to_string(more) + " more " + (more == 1 ? "line was" : "lines were") +
                      " read in such a way (only the first " + std::to_string(kMaxReadWarnings) +
                      " are named).");
    return out;
}

std::string WideTextEncoding(std::string_view s) {
    const auto starts = [&](std::string_view bom) { return s.substr(0, bom.size()) == bom; };
    if (starts(std::string_view("\xFF\xFE\0\0", 4))) return "UTF-32 (little-endian)";
    if (starts(std::string_view("\0\0\xFE\xFF", 4))) return "UTF-32 (big-endian)";
    if (starts("\xFF\xFE")) return "UTF-16 (little-endian)";
    if (starts("\xFE\xFF")) return "UTF-16 (big-endian)";
    // Without a mark: ASCII text in wide units has a NUL in every unit's high bytes.
    const std::size_t n = s.size() & ~std::size_t{3};
    if (n < 4) return {};
    int nul[4] = {};
    for (std::size_t i = 0; i < n; ++i)
        if (s[i] == '\0') ++nul[i % 4];
    const int units = static_cast<int>(n / 4);
    if (nul[1] == units && nul[2] == units && nul[3] == units && nul[0] < units)
        return "UTF-32 (little-endian)";
    if (nul[0] == units && nul[1] == units && nul[2] == units && nul[3] < units) return "UTF-32 (big-endian)";
    if (nul[1] == units && nul[3] == units && nul[0] + nul[2] < units) return "UTF-16 (little-endian)";
    if (nul[0] == units && nul[2] == units && nul[1] + nul[3] < units) return "UTF-16 (big-endian)";
    return {};
}

int ScanFile(const std::string& path, const ReadOptions& options) {
    WaitCursor wait;
    curveFit.nFileColumns = 2;
    int skipped = 0;
    const int n = Pass(path, options, kMaxPoints, skipped, nullptr, [](DATATYPE, DATATYPE, DATATYPE) {});
    if (n >= 0) curveFit.skippedLines = skipped;
    return n;
}

int ReadPoints(const std::string& path, DataPoints& points, int limit, const ReadOptions& options) {
    WaitCursor wait;
    DataPoints read;
    const bool sigma = options.readsSigma();
    const int n =
        Pass(path, options, limit, read.skippedLines, &read, [&](DATATYPE x, DATATYPE y, DATATYPE s) {
            read.x.push_back(x);
            read.y.push_back(y);
            if (sigma) read.sigma.push_back(s);
        });
    if (n >= 0) points = std::move(read);
    return n;
}

int ReadFile(const std::string& path) {
    WaitCursor wait;
    DataPoints points;
    const int n = ReadPoints(path, points, std::min<int>(curveFit.capacity, kMaxPoints));
    if (n <= 0) return n;
    std::copy(points.x.begin(), points.x.end(), curveFit.x());
    std::copy(points.y.begin(), points.y.end(), curveFit.y());
    return n;
}

WriteOutcome WriteFile(const std::string& path) {
    WaitCursor wait;
    if (WriteReplacing(path, WritePoints)) return WriteOutcome::kWritten;
    FileMessage(LoadString(kCannotWrite));
    return WriteOutcome::kFailed;
}

}  // namespace velmora
