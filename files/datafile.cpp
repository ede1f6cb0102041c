// Reading and writing the data file. Both passes read the file in pieces of at most 254
// characters (a longer line gives several pieces, each judged as a line of its own), with CR LF
// read as LF; a piece is a data line when its first character after blanks is a digit, a '.'
// before a digit, or a '-' before either; every character outside "1234567890eEdD+-. " is then
// a separator, and the first two numbers are x and y.
#include "files/datafile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/curvefit.h"
#include "core/resources.h"
#include "platform/host.h"
#include "platform/numbertext.h"
#include "platform/replacefile.h"

namespace velmora {

namespace {

// String ids of the file messages: caption, and the texts for a failed write, a failed open
// and a data line without two numbers.
constexpr int kFileCaption = 41, kCannotWrite = 42, kCannotOpen = 43, kBadLine = 44;

// The hourglass for the whole of a file routine, restored on every way out; a routine called
// by another leaves it to the outer one.
class WaitCursor {
  public:
    WaitCursor() {
        if (depth_++ == 0 && host) host->setWaitCursor(true);
    }
    ~WaitCursor() {
        if (--depth_ == 0 && host) host->setWaitCursor(false);
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    static inline int depth_ = 0;
};

void FileMessage(const std::string& text) {
    if (host) host->messageBox(LoadString(kFileCaption), text, MB_OK | MB_ICONEXCLAMATION);
}
void FileMessage(int textId) {
    FileMessage(LoadString(textId));
}

void TooManyPoints(int limit) {
    FileMessage("The file holds more than " + std::to_string(limit) +
                " data points, more than the data set can hold.");
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The line reader: fgets into a 255-byte buffer on a file opened in text mode.
class PieceReader {
  public:
    explicit PieceReader(std::FILE* f) : f_(f) {}

    // The next piece: up to kLinePiece characters, ending after the first '\n' when it fits.
    bool Next(std::string& piece) {
        piece.clear();
        while (piece.size() < static_cast<std::size_t>(kLinePiece)) {
            int c = Get();
            if (c == EOF) break;
            if (c == '\r') {
                const int d = Get();
                if (d == '\n')
                    c = '\n';
                else if (d != EOF)
                    pushback_ = d;
            }
            piece.push_back(static_cast<char>(c));
            if (c == '\n') break;
        }
        return !piece.empty();
    }
    bool failed() const { return error_; }

  private:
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
            if (len_ == 0) {
                eof_ = true;
                error_ = std::ferror(f_) != 0;
                return EOF;
            }
        }
        return static_cast<unsigned char>(buf_[pos_++]);
    }

    std::FILE* f_;
    char buf_[1 << 16];
    std::size_t pos_ = 0, len_ = 0;
    int pushback_ = -1;
    bool eof_ = false, error_ = false;
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// One pass over the file. store(x, y) is called for each point (null: count only); more than
// limit data lines refuse the file. The count, or -1 after the message.
template <class Store>
int Pass(const std::string& path, int limit, Store store) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        FileMessage(kCannotOpen);
        return -1;
    }
    PieceReader reader(f.get());
    std::string piece;
    int n = 0;
    while (reader.Next(piece)) {
        DATATYPE x = 0, y = 0;
        const int kind = ConvertDataLine(piece, x, y);
        if (kind == 0) continue;
        if (kind < 0) {
            FileMessage(kBadLine);
            return -1;
        }
        if (n >= limit) {
            TooManyPoints(limit);
            return -1;
        }
        store(x, y);
        ++n;
    }
    if (reader.failed()) {  // a read error (a directory, a device) is no end of file
        FileMessage(kCannotOpen);
        return -1;
    }
    return n;
}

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

// The points, one "x\ty\n" line each, written in chunks; false when a write failed.
bool WritePoints(std::FILE* f) {
    const CurveFit& cf = curveFit;
    std::string chunk;
    chunk.reserve(1 << 16);
    bool ok = true;
    for (int i = 0; i < cf.nPoints && ok; ++i) {
        chunk += FormatNumber(cf.x()[i]);
        chunk += '\t';
        chunk += FormatNumber(cf.y()[i]);
        chunk += '\n';
        if (chunk.size() >= (1 << 16) - 128 || i + 1 == cf.nPoints) {
            ok = std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size();
            chunk.clear();
        }
    }
    return ok;
}

}  // namespace

int ConvertDataLine(const std::string& piece, DATATYPE& x, DATATYPE& y) {
    // The line ends at its first zero byte, as a C string would.
    const std::string raw(piece.c_str());
    std::size_t i = raw.find_first_not_of(" \t");
    if (i == std::string::npos) return 0;
    auto digitAt = [&](std::size_t k) { return k < raw.size() && IsDigit(raw[k]); };
    const bool dataLine =
        digitAt(i) || (raw[i] == '.' && digitAt(i + 1)) ||
        (raw[i] == '-' && (digitAt(i + 1) || (i + 1 < raw.size() && raw[i + 1] == '.' && digitAt(i + 2))));
    if (!dataLine) return 0;

    std::string cleaned = raw;
    for (char& c : cleaned)
        if (!std::strchr("1234567890eEdD+-. ", c)) c = ' ';

    // Two numbers as "%g %g" converts them; 'd' and 'D' are no exponent marks, so "1.5d3" ends
    // the first number at d and the second conversion fails there.
    const NumberRead first = ReadNumber(cleaned, 0);
    if (!first.ok() || EndsInExponentMark(cleaned, first) || IsHexPrefix(raw, cleaned, first)) return -1;
    const NumberRead second = ReadNumber(cleaned, first.end);
    if (!second.ok() || EndsInExponentMark(cleaned, second) || IsHexPrefix(raw, cleaned, second)) return -1;
    x = first.value;
    y = second.value;
    return 1;
}

int ScanFile(const std::string& path) {
    WaitCursor wait;
    curveFit.nFileColumns = 2;
    return Pass(path, kMaxPoints, [](DATATYPE, DATATYPE) {});
}

int ReadPoints(const std::string& path, DataPoints& points, int limit) {
    WaitCursor wait;
    DataPoints read;
    const int n = Pass(path, limit, [&](DATATYPE x, DATATYPE y) {
        read.x.push_back(x);
        read.y.push_back(y);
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

int WriteFile(const std::string& path) {
    WaitCursor wait;
    if (WriteReplacing(path, WritePoints)) return 0;
    FileMessage(kCannotWrite);
    return 1;
}

}  // namespace velmora
