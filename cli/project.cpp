// velmora-cli project: read a project file and print what it holds, its fits with their
// statistics as fit --json gives them.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "cli/cli.h"
#include "cli/output.h"
#include "commands/projectdoc.h"
#include "core/catalogue.h"
#include "files/project.h"
#include "headless/headlesshost.h"
#include "platform/json.h"
#include "platform/replacefile.h"

namespace velmora::cli {

namespace {

// 256 shifted left by 20 is 268,435,456 bytes; a file of exactly that size is still accepted.
constexpr std::uintmax_t kMaxProjectBytes = std::uintmax_t{256} << 20;

// The file as text, or an empty optional with the reason on standard error.
bool ReadProjectFile(const std::string& path, std::string& text) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // The comma operator drops Fail's exit code and returns false; the caller supplies kExitUsage
    // itself.
    if (ec || !std::filesystem::exists(status))
        return Fail(kExitUsage, "Cannot open " + path + ": no such file."), false;
    // Tested before the size and the open, because file_size has no portable meaning for a
    // directory or a pipe, and reading a pipe could block.
    if (!std::filesystem::is_regular_file(status))
        return Fail(kExitUsage, path + " is not a regular file."), false;
    // When the size cannot be read, file_size returns the largest uintmax_t, so that file is
    // refused here as well.
    if (std::filesystem::file_size(path, ec) > kMaxProjectBytes)
        return Fail(kExitUsage, path + " is larger than a project can be."), false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(kExitUsage, "Cannot open " + path + "."), false;
    std::ostringstream s;
    // For an empty file this sets the stream's failbit, but str() still gives an empty string; the
    // function returns true and the parser decides about it.
    s << in.rdbuf();
    text = s.str();
    return true;
}

// Either end can be open: no range gives null, a range with only an upper end of 5 gives [null,
// 5].
std::string Range(const Project& p) {
    if (!p.range) return "null";
    return "[" + (p.range->first ? Num(*p.range->first) : "null") + ", " +
           (p.range->second ? Num(*p.range->second) : "null") + "]";
}

std::string Json(const Project& p) {
    std::string out = "{\"format\": " + JsonString(std::string(kProjectFormat)) +
                      ", \"version\": " + std::to_string(kProjectVersion) +
                      ", \"title\": " + JsonString(p.title) + ", \"points\": [";
    for (std::size_t i = 0; i < p.points.size(); ++i) {
        const ProjectPoint& pt = p.points[i];
        // A point is [x, y], or [x, y, sigma] when it carries one, so a reader must go by the
        // array's length. The std::string around the separator is needed because two character
        // pointers cannot be added.
        out += std::string(i ? ", " : "") + "[" + Num(pt.x) + ", " + Num(pt.y) +
               (pt.sigma ? ", " + Num(*pt.sigma) : "") + "]";
    }
    out += "], \"excluded\": [";
    for (std::size_t i = 0; i < p.excluded.size(); ++i)
        out += (i ? ", " : "") + std::to_string(p.excluded[i]);
    out += "], \"range\": " + Range(p) + ", \"fits\": [";
    bool first = true;
    for (const ProjectFit& f : p.fits) {
        // Needs FitJson to return an object that starts with its brace: substr(1) removes that
        // brace so the id can go first, turning {"model": ...} into {"id": 3, "model": ...}. The
        // closing brace is the fit's own. An empty string here would make substr throw.
        const std::string fit = FitJson(f.id, true);  // {"model": ..., the statistics ...}
        out += std::string(first ? "" : ", ") + "{\"id\": " + std::to_string(f.id) + ", " + fit.substr(1);
        first = false;
    }
    out += "], \"rankBy\": " + JsonString(p.rankBy) + ", \"ranking\": [";
    for (std::size_t i = 0; i < p.ranking.size(); ++i) out += (i ? ", " : "") + std::to_string(p.ranking[i]);
    return out + "]}";
}

std::string Text(const Project& p) {
    // Whether the data have sigma is judged from the first point alone, after checking that there
    // is one.
    std::string out = "Project " + (p.title.empty() ? std::string("(untitled)") : p.title) + ": " +
                      std::to_string(p.points.size()) + " points" +
                      (!p.points.empty() && p.points[0].sigma ? " with sigma" : "") + ", " +
                      std::to_string(p.fits.size()) + " fits\n";
    if (!p.excluded.empty()) {
        out += "excluded points:";
        for (int k : p.excluded) out += " " + std::to_string(k);
        out += "\n";
    }
    // An open end is left blank: a lower end of 2 alone prints "2:", an upper end of 5 alone
    // prints ":5".
    if (p.range)
        out += "fit range: " + (p.range->first ? Num(*p.range->first) : std::string()) + ":" +
               (p.range->second ? Num(*p.range->second) : std::string()) + "\n";
    for (const ProjectFit& f : p.fits) {
        // The name comes from the catalogue by id, while the coefficients come from the project
        // itself.
        const CFParam m = ModelParam(f.id);
        out += std::to_string(f.id) + "\t" + m.name;
        for (std::size_t i = 0; i < f.coefficients.size(); ++i)
            out += "\t" + ParamName(static_cast<int>(i)) + " = " + Num(f.coefficients[i]);
        out += "\n";
    }
    if (!p.ranking.empty()) {
        out += "ranking (" + p.rankBy + "):";
        for (int id : p.ranking) out += " " + std::to_string(id);
        out += "\n";
    }
    return out;
}

}  // namespace

// Captures the program's current state, so call it after the fits have run. Without the option it
// does nothing and returns kExitOk, which lets a caller go on when the result is zero.
int SaveProjectIfAsked(const Args& a) {
    const auto o = a.options.find("--save-project");
    if (o == a.options.end()) return kExitOk;
    const std::string text = WriteProjectText(CaptureProject());
    // A short write makes the callback return false, which tells WriteReplacing that the content
    // is incomplete.
    const bool written = WriteReplacing(o->second, [&text](std::FILE* f) {
        return std::fwrite(text.data(), 1, text.size(), f) == text.size();
    });
    return written ? kExitOk : Fail(kExitFailed, "cannot write the project " + o->second);
}

namespace {

// Reads the text, parses it, opens the result as the program's document, then captures that
// document again and prints the capture. Each stage stops the command with kExitUsage when it
// fails, so nothing reaches standard output before the project has opened.
int ProjectCommand(const Args& a, HeadlessHost&) {
    if (a.positional.size() != 1) return UsageError("project needs one FILE");
    std::string text;
    if (!ReadProjectFile(a.positional[0], text)) return kExitUsage;
    Project p;
    const ProjectRead read = ReadProjectText(text, p);
    if (!read.ok) return Fail(kExitUsage, a.positional[0] + ": " + read.error);
    // Warnings go to standard error so that standard output holds only the report, which matters
    // when --json is parsed by another program.
    for (const std::string& w : read.warnings)
        std::cerr << "velmora-cli: " << a.positional[0] << ": " << w << "\n";
    const ProjectOpened opened = OpenProjectDocument(p);
    if (!opened.ok) return Fail(kExitUsage, a.positional[0] + ": " + opened.error);
    for (const std::string& w : opened.warnings)
        std::cerr << "velmora-cli: " << a.positional[0] << ": " << w << "\n";
    // What the document holds now: the fits as restored, the ranking as computed again.
    Project now = CaptureProject();
    // These three are printed as the file gives them, not as the capture returns them; the points,
    // fits and ranking stay those of the capture.
    now.title = p.title;
    now.excluded = p.excluded;
    now.range = p.range;
    if (a.json) {
        TheRunReport().jsonPrinted = true;
        std::cout << Json(now) << "\n";
    } else {
        std::cout << Text(now);
    }
    return kExitOk;
}

// The empty list means the command names no options of its own; --json arrives through a.json.
const CommandRegistration kProject(
    {"project",
     95,
     "  project FILE [--json]                print what the project FILE holds: its points, its fits\n"
     "                                       with their statistics (as fit --json) and the ranking\n",
     {},
     ProjectCommand});

}  // namespace

}  // namespace velmora::cli
