#include "commands/pastepoints.h"

#include <algorithm>
#include <sstream>

#include "commands/document.h"
#include "commands/modelcommands.h"
#include "core/curvefit.h"
#include "core/examine.h"
#include "core/globals.h"
#include "core/resources.h"
#include "platform/host.h"

namespace velmora {

namespace {

// The document's points as they were, with what a replacing paste changes besides them.
struct Snapshot {
    bool held = false;
    std::vector<DATATYPE> x, y;
    uint8_t modified = 0;
    std::string title;
    uint8_t readOnly = 0;
    std::string xName, yName;
    // The points left out of the fits: a mark beside each point, and the fit range.
    std::vector<uint8_t> excluded;
    FitRange range;
};
Snapshot undo;
Snapshot pending;                 // the data before a Sort, Scale/Translate or Prune
std::vector<WindowId> following;  // the windows at their automatic extents before it

std::vector<uint8_t> Marks() {
    const CurveFit& cf = curveFit;
    std::vector<uint8_t> m(static_cast<std::size_t>(cf.nPoints), uint8_t(0));
    for (int i = 0; i < cf.nPoints; ++i) m[static_cast<std::size_t>(i)] = cf.Excluded(i) ? 1 : 0;
    return m;
}

// The marks given back to the first points (a new point has none).
void PutMarks(const std::vector<uint8_t>& marks) {
    for (std::size_t i = 0; i < marks.size(); ++i)
        if (marks[i]) curveFit.SetExcluded(static_cast<int>(i), true);
}

Snapshot Present() {
    const CurveFit& cf = curveFit;
    return {true,
            std::vector<DATATYPE>(cf.x(), cf.x() + cf.nPoints),
            std::vector<DATATYPE>(cf.y(), cf.y() + cf.nPoints),
            docModified,
            cf.title,
            readOnly,
            cf.xName,
            cf.yName,
            Marks(),
            cf.fitRange};
}

// The columns reallocated for exactly these points (and the hand-added rows after them); the
// fits' coefficients stay where they are.
void PutPoints(const std::vector<DATATYPE>& x, const std::vector<DATATYPE>& y) {
    CurveFit& cf = curveFit;
    cf.DeAllocateMem();
    cf.AllocateMem(static_cast<long>(x.size()));
    cf.nPoints = static_cast<int32_t>(x.size());
    std::copy(x.begin(), x.end(), cf.x());
    std::copy(y.begin(), y.end(), cf.y());
}

void ShowCaption() {
    host->setCaption(IsUntitled() ? std::string(kAppCaption) : DocumentCaption(curveFit.title));
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        // getline splits at the line feed only, so text with CR LF line ends leaves a carriage
        // return to strip.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool Blank(const std::string& s) {
    return s.find_first_not_of(" \t") == std::string::npos;
}

// Empty fields count with a real separator, but runs of blanks collapse: "1;;3" has three fields,
// "1   3" has two.
int CountFields(const std::string& line, char sep) {
    if (sep != ' ') return static_cast<int>(std::count(line.begin(), line.end(), sep)) + 1;
    std::istringstream in(line);
    int n = 0;
    for (std::string w; in >> w;) ++n;
    return n;
}

// A comma between two digits: "1,5".
bool HasDecimalComma(const std::string& line) {
    // The bounds keep both neighbours of the comma inside the line, so a comma at either end never
    // matches.
    for (std::size_t i = 1; i + 1 < line.size(); ++i)
        if (line[i] == ',' && std::isdigit(static_cast<unsigned char>(line[i - 1])) &&
            std::isdigit(static_cast<unsigned char>(line[i + 1])))
            return true;
    return false;
}

void Message(const std::string& text) {
    if (host) host->messageBox("Paste Points", text, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

PastedBlock ReadPastedBlock(const std::string& text, int xColumn, int yColumn) {
    PastedBlock b;
    const std::vector<std::string> lines = Lines(text);
    std::size_t first = 0;
    while (first < lines.size() && Blank(lines[first])) ++first;
    if (first == lines.size()) {
        b.error = "The pasted text holds no points.";
        return b;
    }
    // The first row of numbers decides the separator and the decimal mark.
    DATATYPE x = 0, y = 0;
    std::size_t data = first;
    // Only a result of 0 makes a header. A first row that fails in another way stays a data row,
    // and the loop below reports it.
    if (ConvertDataLine(lines[first].substr(0, 1024), x, y) == 0) {  // not a row of numbers: a header
        b.header = true;
        ++data;
        while (data < lines.size() && Blank(lines[data])) ++data;
    }
    if (data == lines.size()) {
        b.error = "The pasted text holds no rows of numbers.";
        return b;
    }
    const std::string& row = lines[data];
    // Commas alone separate the fields ("1.5,2" and "1,5" are two numbers); a decimal comma
    // needs tabs, semicolons or blanks between the fields.
    const std::string trimmed = row.substr(row.find_first_not_of(" \t"));
    // Tested without the leading blanks, so indentation does not pass for a gap between fields.
    // "1,5 2,5" has a gap and a decimal comma and splits at the blank; "1, 2" has no comma between
    // digits and splits at the comma.
    const bool blanks = trimmed.find_first_of(" ") != std::string::npos;
    // The order matters: a tab or semicolon wins over a comma, so "1,5;2,5" gives two fields with
    // decimal commas.
    if (row.find('\t') != std::string::npos)
        b.separator = '\t';
    else if (row.find(';') != std::string::npos)
        b.separator = ';';
    else if (row.find(',') != std::string::npos && !(blanks && HasDecimalComma(row)))
        b.separator = ',';
    else
        b.separator = ' ';
    b.decimalComma = b.separator != ',' && HasDecimalComma(row);
    b.columns = CountFields(row, b.separator);
    // The row must reach the furthest column asked for: with yColumn 4, a row of three fields is
    // refused.
    if (b.columns < std::max({2, xColumn, yColumn})) {
        b.error = "The pasted rows hold " + std::to_string(b.columns) +
                  (b.columns == 1 ? " column" : " columns") + ": points need two or more columns of numbers.";
        return b;
    }
    ReadOptions options;
    options.xColumn = xColumn;
    options.yColumn = yColumn;
    options.decimalComma = b.decimalComma;
    // Starts at the first data row again, because the header test converted it without the
    // options. Blank lines are skipped but still counted, so the row number in a message matches
    // the pasted text.
    for (std::size_t i = data; i < lines.size(); ++i) {
        if (Blank(lines[i])) continue;
        std::string why;
        const int r = ConvertDataLine(lines[i].substr(0, 1024), options, x, y, &why);
        if (r != 1) {
            b.error = "Row " + std::to_string(i + 1) + " (\"" + lines[i].substr(0, 40) + "\") " +
                      (r == 0        ? std::string("is not a row of numbers.")
                       : why.empty() ? "does not hold the numbers."
                                     : why);
            // One bad row refuses the whole block; the points read so far are dropped so that an
            // error never comes with points.
            b.x.clear();
            b.y.clear();
            return b;
        }
        // Checked before the point is added, so a block of exactly kMaxPoints points is accepted.
        if (static_cast<int>(b.x.size()) >= kMaxPoints) {
            b.error = "The pasted text holds more than " + std::to_string(kMaxPoints) + " points.";
            b.x.clear();
            b.y.clear();
            return b;
        }
        b.x.push_back(x);
        b.y.push_back(y);
    }
    return b;
}

bool ApplyPoints(const std::vector<DATATYPE>& x, const std::vector<DATATYPE>& y, bool append) {
    CurveFit& cf = curveFit;
    const std::size_t keep = append ? static_cast<std::size_t>(cf.nPoints) : 0;
    if (keep + x.size() > static_cast<std::size_t>(kMaxPoints)) {
        Message("The data set would hold " + std::to_string(keep + x.size()) + " points, more than the " +
                std::to_string(kMaxPoints) + " it can hold. The data is unchanged.");
        return false;
    }
    Snapshot before = Present();
    std::vector<DATATYPE> nx(before.x.begin(), before.x.begin() + static_cast<long>(keep));
    std::vector<DATATYPE> ny(before.y.begin(), before.y.begin() + static_cast<long>(keep));
    nx.insert(nx.end(), x.begin(), x.end());
    ny.insert(ny.end(), y.begin(), y.end());
    if (append) {
        // An edit of the document: its windows stay and its name with it.
        const auto windows = WindowsAtAutoScale();
        PutPoints(nx, ny);
        PutMarks(before.excluded);  // the points kept keep their marks
        docModified = dataChanged = 1;
        ReexamineChangedData(windows);
    } else {
        // Points that replace the document's are a new, untitled document: Save asks for a name
        // and never writes them over the file they came to replace.
        cf.nPoints = static_cast<int32_t>(nx.size());
        cf.title = kUntitled;
        ApplicationInit();
        std::copy(nx.begin(), nx.end(), cf.x());
        std::copy(ny.begin(), ny.end(), cf.y());
        docModified = 1;
        ShowCaption();
        ExamineData();
        host->repaintMain(true);
    }
    undo = std::move(before);
    return true;
}

bool ImportFile(const std::string& path, const ReadOptions& options, bool append) {
    DataPoints points;
    if (ReadPoints(path, points, kMaxPoints, options) < 0) return false;
    if (!ApplyPoints(points.x, points.y, append)) return false;
    if (!append) {
        // The new document's columns are named as the file's header row names them.
        curveFit.xName = points.xName;
        curveFit.yName = points.yName;
        host->repaintMain(true);
    }
    return true;
}

bool CanUndoDataChange() {
    return undo.held;
}

bool UndoDataChange() {
    if (!undo.held) return false;
    Snapshot s = std::move(undo);
    undo = {};
    const auto windows = WindowsAtAutoScale();
    PutPoints(s.x, s.y);
    PutMarks(s.excluded);
    curveFit.fitRange = s.range;
    curveFit.title = s.title;
    curveFit.xName = s.xName;
    curveFit.yName = s.yName;
    readOnly = s.readOnly;
    ShowCaption();
    dataChanged = 1;
    ReexamineChangedData(windows);
    docModified = s.modified;
    return true;
}

void ForgetDataChange() {
    undo = {};
    pending = {};
    following.clear();
}

void BeginDataChange() {
    pending = Present();
    following = WindowsAtAutoScale();
}

bool EndDataChange() {
    if (!pending.held) return false;
    const Snapshot now = Present();
    const bool changed = now.x != pending.x || now.y != pending.y;
    if (changed) {
        undo = std::move(pending);
        // The tool examined the data itself; the graphs, their extents and the ranked list follow.
        ReexamineChangedData(following);
    }
    pending = {};
    following.clear();
    return changed;
}

std::vector<std::string> PreviewFields(const std::string& line, bool csv, bool decimalComma) {
    // CSV starts with one open field, so an empty line gives one empty field; the column branch
    // clears it and gives none.
    std::vector<std::string> fields(1);
    if (csv) {
        const char sep = decimalComma ? ';' : ',';
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (quoted) {
                // Inside quotes a doubled quote stands for one, and the second is skipped.
                // Separators there are plain text: 1,"a,b",3 gives three fields.
                if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                    fields.back() += '"';
                    ++i;
                } else if (c == '"') {
                    quoted = false;
                } else {
                    fields.back() += c;
                }
            } else if (c == '"') {
                quoted = true;
            } else if (c == sep) {
                fields.emplace_back();
            } else if (c != '\r') {
                fields.back() += c;
            }
        }
        return fields;
    }
    fields.clear();
    std::string cur;
    for (char c : line) {
        // Runs of separators yield no empty fields: "1;;3" gives two here. With decimalComma the
        // comma stays in its field, as in "1,5".
        if (c == ' ' || c == '\t' || c == ';' || c == '\r' || (c == ',' && !decimalComma)) {
            if (!cur.empty()) fields.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last field has no separator after it to store it.
    if (!cur.empty()) fields.push_back(cur);
    return fields;
}

}  // namespace velmora
