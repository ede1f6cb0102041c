/*
 * Carries a command-line run from its parsed options to a stored fit, with the desktop's own
 * commands doing the reading and fitting. Open or OpenPoints fills the global curveFit, then
 * applies the exclusions, the fit range and the solver settings before the data are examined.
 * FitModel checks the model's options, loads the data, leaves the answers to the dialogs in the
 * HeadlessHost and runs the model command. These steps return an exit status, and anything but
 * zero stops the run at once. Failure texts go through Fail into one run report, from which
 * RunFault later builds the JSON error.
 */
#include "cli/cli.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "cli/output.h"
#include "commands/document.h"
#include "commands/handlers.h"
#include "commands/modelcommands.h"
#include "core/autoscale.h"
#include "core/catalogue.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/examine.h"
#include "core/fitpoints.h"
#include "core/fits.h"
#include "core/fitstate.h"
#include "core/globals.h"
#include "core/gqueue.h"
#include "core/graphattr.h"
#include "core/interpfits.h"
#include "core/resources.h"
#include "errors/error.h"
#include "files/datafile.h"
#include "files/settings.h"
#include "headless/headlesshost.h"
#include "nonlin/nlinreg.h"
#include "nonlin/nonlin.h"
#include "numeric/integrat.h"
#include "numeric/math.h"
#include "platform/numbertext.h"
#include "platform/paths.h"
#include "usermodel/parser.h"
#include "usermodel/usermod.h"
#include "usermodel/warnings.h"

namespace velmora::cli {

namespace {
// The vector is created on the first call, so a static CommandRegistration in another source file
// can add its command whatever the order in which the files' static objects are initialised. A
// plain global vector could still be unconstructed at that moment.
std::vector<Command>& Registry() {
    static std::vector<Command> commands;
    return commands;
}
}  // namespace

// Runs during static initialisation, before main, so it only stores the command. Sorting is left
// to Commands(), when the registrations are in.
CommandRegistration::CommandRegistration(Command c) {
    Registry().push_back(std::move(c));
}

// Sorts the registry in place on each call and returns a reference to it, not a copy. A command
// added later is therefore placed by the next call.
const std::vector<Command>& Commands() {
    auto& r = Registry();
    // The sort is stable: two commands with the same order keep the order in which they
    // registered, so repeated calls give the same sequence.
    std::stable_sort(
        r.begin(), r.end(), [](const Command& x, const Command& y) { return x.order < y.order; });
    return r;
}

// The common options are appended in every case. An empty command selects all usage parts; a name
// that matches no registered command selects none and leaves just the first line and the common
// part.
std::string UsageText(const std::string& command) {
    std::string u = "usage: velmora-cli COMMAND [options]\n";
    for (const Command& c : Commands())
        if (command.empty() || command == c.name) u += c.usage;
    // This text is written by hand and repeats limits enforced elsewhere, such as the default
    // columns, the ranges and the exit statuses. A change to one of those needs the same change
    // here.
    u += "common options:\n"
         "  --settings FILE                      settings file to read (created only by usermodels\n"
         "                                       save|delete)\n"
         "  --history FILE                       write the iteration history of a fit to FILE\n"
         "  --json                               exactly one JSON object on standard output, also\n"
         "                                       on failure: {\"error\": {\"code\", \"message\", "
         "\"detail\"}}\n"
         "  --help, --version                    (COMMAND --help: that command's options)\n"
         "  --opt value or --opt=value, each option at most once; FILE - reads standard input;\n"
         "  -o - writes standard output (not with --json)\n"
         "options of every command that reads FILE:\n"
         "  --columns X,Y                        x and y are the numbers X and Y of each data line\n"
         "                                       (1-based, default 1,2); with --csv also names of\n"
         "                                       the header row\n"
         "  --csv                                FILE is CSV: ',' between fields, \"...\" quoting, a\n"
         "                                       first row that is not numbers names the columns\n"
         "  --decimal-comma                      ',' is the decimal mark (CSV fields then ';')\n"
         "  --weights                            weighted fits: with --columns X,Y,SIGMA each point's\n"
         "                                       SIGMA (the standard deviation of its y, above 0) on\n"
         "                                       every data line; the fits minimise the sum of\n"
         "                                       ((y - f)/SIGMA)^2 (the regression models, not the\n"
         "                                       interpolations); a third column is read only so,\n"
         "                                       never guessed\n"
         "options of every command that fits:\n"
         "  --tolerance T                        NonlinearTolerance for this run (0 or larger)\n"
         "  --max-iterations N                   MaxIterations for this run (1 to 99999)\n"
         "  --user NAME                          model 533: the stored user model NAME (not --expr)\n"
         "  --exclude N,...                      leave out the points numbered N (1-based, in the\n"
         "                                       order read; skipped lines and a CSV header are not\n"
         "                                       counted); they stay in the output, marked\n"
         "  --range XMIN:XMAX                    fit only the points with XMIN <= x <= XMAX (either\n"
         "                                       end may be empty); combines with --exclude\n"
         "an output (-o, --history) that is the data or settings file read, or another output,\n"
         "or in a missing folder, is refused before anything is written; one that cannot be\n"
         "written in full fails (exit 1) and leaves no part\n"
         "exit status: 0 success; 1 the computation failed; 2 a usage or input-file error;\n"
         "  3 the program ended on an internal fault; 4 a fit stored and shown at the iteration\n"
         "  limit (not converged)\n";
    return u;
}

namespace {
// One report for the whole process, created on first use. Fail and UsageError write and read it
// here, and code outside this namespace reaches the same object through TheRunReport.
RunReport& Report() {
    static RunReport report;
    return report;
}
}  // namespace

RunReport& TheRunReport() {
    return Report();
}

// Replaces desktop phrases by fixed command-line wording and leaves text that holds none of them
// unchanged. The match is exact, including case and line breaks, which is why the phrase about the
// maximum degree is listed a second time with a newline inside it.
std::string ForTheCommandLine(std::string text) {
    static const std::pair<const char*, const char*> kWords[] = {
        {"the maximum polynomial degree of the Preferences",
         "MaxPolyDegree (the settings file; --max-degree for scout)"},
        {"the maximum polynomial degree of the\nPreferences", "MaxPolyDegree (the settings file)"},
        {"more diverging iterations in Preferences",
         "more DivergeIterations in the settings file (--guess sets the guesses)"},
        {"polynomial degree plus 1 (Preferences)",
         "polynomial degree plus 1 (MaxPolyDegree in the settings file)"},
        {"Sort the data (Data menu)", "Sort the data file by x"},
        {"(Scale/Translate on the Data menu)", "(shift the x column of the data file)"},
        {"Please enter the starting values by hand.", "Give them with --guess A,B,..."},
    };
    // Each phrase is searched again from the start until it no longer occurs, so repeated
    // occurrences are replaced too. This ends only because no replacement contains the phrase it
    // replaces; a new pair must keep to that, or the loop would never finish.
    for (const auto& [desktop, cli] : kWords)
        for (std::size_t at; (at = text.find(desktop)) != std::string::npos;)
            text.replace(at, std::string(desktop).size(), cli);
    return text;
}

// Combines two sources: the failure kept by Fail and the last message the program showed. The code
// and detail come from the shown message alone; with no shown message they keep the defaults of
// JsonError.
JsonError RunFault(const HeadlessHost& headless) {
    JsonError e;
    const std::string& own = TheRunReport().failure;
    const std::string shown = headless.messages.empty() ? std::string() : headless.messages.back();
    // The shown text is parsed as it was issued, before ForTheCommandLine rewords it for the
    // message. When it is no fault message, RefusalCode picks the code from the same text.
    if (!shown.empty() && !ParseFaultMessage(shown, e.code, e.detail)) e.code = RefusalCode(shown);
    // With both texts present they are joined: own "cannot read the data file d.txt" and shown "No
    // data" give "cannot read the data file d.txt: No data". With one, that one stands alone, and
    // with neither the next line supplies a general text, so the message is not left empty.
    e.message = ForTheCommandLine(own.empty() ? shown : (shown.empty() ? own : own + ": " + shown));
    if (e.message.empty()) e.message = "the command failed";
    if (e.code == kErrDiverged) e.status = "diverged";
    return e;
}

// The report keeps the text without the "velmora-cli: " prefix, ready for the JSON message. A
// second failure overwrites the first, so the latest one is what RunFault reports. Returning the
// status lets callers write the refusal as one return statement.
int Fail(int status, const std::string& message) {
    std::cerr << "velmora-cli: " << message << "\n";
    Report().failure = message;
    return status;
}

// The command comes from the run report, not from an Args, so this also works while the line is
// still being parsed. If no command is known yet, the pointer reads "see velmora-cli --help".
int UsageError(const std::string& what) {
    Fail(kExitUsage, what);
    const std::string& command = Report().command;
    std::cerr << "see velmora-cli " << (command.empty() ? std::string() : command + " ") << "--help\n";
    return kExitUsage;
}

void ReportReading(const Args& a) {
    // A batch reads many data sets: its own output reports each.
    if (a.command == "batch") return;
    // Warnings are printed before the tests below, so they appear with --json too; they go to
    // standard error and leave the JSON object on standard output alone.
    for (const std::string& w : curveFit.readWarnings) std::cerr << "velmora-cli: warning: " << w << "\n";
    const bool counts = a.command == "fit" || a.command == "scout" || a.command == "groups";
    // The counts are left out when there is no file argument, because the line below names
    // positional[0].
    if (!counts || a.json || a.positional.empty()) return;
    const int n = curveFit.nPoints, skipped = curveFit.skippedLines;
    std::cerr << "velmora-cli: " << a.positional[0] << ": " << n << (n == 1 ? " point" : " points")
              << " read, " << skipped << (skipped == 1 ? " line" : " lines") << " skipped\n";
}

// Works on a copy, so the caller's Args keep the "-o -" that was typed. Any other -o value passes
// through unchanged.
Args StandardOutputAsDefault(const Args& a) {
    Args b = a;
    if (auto o = b.options.find("-o"); o != b.options.end() && o->second == "-") b.options.erase(o);
    return b;
}

// The whole string must be one integer in the range of int: "12" is accepted, while "12x", " 12",
// "+12" and the empty string are not. For "12x" the 12 is already stored in v when false is
// returned, so a caller must not use v after a refusal.
bool ParseInt(const std::string& s, int& v) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Plain arithmetic on the letter: 0 gives "a" and 2 gives "c". The index is not checked, so it
// must lie between 0 and 25 to give a letter.
std::string ParamName(int i) {
    return std::string(1, static_cast<char>('a' + i));
}

// Meant for text that a reader has already refused. It reads the text once more only to tell a
// number too large to hold from something that is no number, and it does not test for a successful
// read.
std::string NumberProblem(const std::string& text) {
    const NumberRead r = ReadNumber(text, 0);
    if (r.status == NumberRead::kOutOfRange)
        return text + " is beyond the largest number this build can hold (" + LargestNumberText() + ")";
    return "takes a number, not " + text;
}

// A number option, read by the program's one number reader.
bool NumberOption(const Args& a, const char* name, DATATYPE& v, bool required, int& rc) {
    // An absent optional option returns false and leaves both v and rc alone. The caller must
    // therefore give rc a start value and test it after a false, since false alone does not tell
    // "not given" from "malformed".
    auto o = a.options.find(name);
    if (o == a.options.end()) {
        if (required) rc = UsageError(a.command + " needs " + name);
        return false;
    }
    if (!ReadWholeNumber(o->second, v)) {
        rc = UsageError(std::string(name) + " " + NumberProblem(o->second));
        return false;
    }
    return true;
}

// Opens the document as the Open command does once the file is chosen, then examines it.
namespace {

// --columns X,Y (1-based numbers; with --csv also names of the header row), --csv and
// --decimal-comma.
int ReadOptionsOf(const Args& a, ReadOptions& options) {
    // Turns the options that describe the file's layout into ReadOptions, before the file is
    // touched. Without --columns the column fields keep their defaults.
    options.csv = a.flags.count("--csv") > 0;
    options.decimalComma = a.flags.count("--decimal-comma") > 0;
    const bool weights = a.flags.count("--weights") > 0;
    auto c = a.options.find("--columns");
    if (c == a.options.end()) {
        // Weights need the column of the sigmas named outright, so --weights alone is refused
        // instead of taking the third column by itself.
        if (weights) return UsageError("--weights needs --columns X,Y,SIGMA: the column of each point's σ");
        return kExitOk;
    }
    const std::string& text = c->second;
    // X,Y, or with --weights X,Y,SIGMA.
    std::vector<std::string> parts;
    // Splits at every comma and keeps empty parts: "3,1" gives "3" and "1", and "3," gives "3" and
    // "". The empty part is refused further down, because it is neither a number nor a name.
    for (std::size_t from = 0;;) {
        const std::size_t comma = text.find(',', from);
        parts.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    const std::string rule = "--columns takes " + std::string(weights ? "three" : "two") +
                             " column numbers from 1 to " + std::to_string(kMaxColumn) +
                             (options.csv ? " or names of the header row" : " (names need --csv)") +
                             ", such as " + (weights ? "1,2,3" : "3,1") + "; not " + text;
    // Tested ahead of the general count so that three columns without --weights get a message
    // naming the missing flag, not just the rule.
    if (parts.size() == 3 && !weights)
        return UsageError("--columns " + text + ": a third column (σ) is read only with --weights");
    if (parts.size() != (weights ? 3u : 2u)) return UsageError(rule);
    // Part i goes to the i-th entry of these tables, so x, y and sigma share one loop. The third
    // entry is reached only with --weights, since the count was checked above.
    int* numbers[3] = {&options.xColumn, &options.yColumn, &options.sigmaColumn};
    std::string* names[3] = {&options.xName, &options.yName, &options.sigmaName};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        int n = 0;
        // A part that reads as an integer is always taken as a column number, even with --csv. A
        // header called "2024" therefore cannot be chosen by name: 2024 exceeds 1000 and is
        // refused. Only text that is no integer is tried as a name.
        if (ParseInt(parts[i], n)) {
            if (n < 1 || n > kMaxColumn) return UsageError(rule);
            *numbers[i] = n;
        } else if (options.csv && !parts[i].empty()) {
            *names[i] = parts[i];
        } else {
            return UsageError(rule);
        }
    }
    return kExitOk;
}

// --exclude 2,13 (point numbers as read, 1-based) and --range XMIN:XMAX (either end empty): the
// points the fits of this run leave out. A choice that leaves no point is refused, the data as
// they were read.
int ExclusionOptions(const Args& a) {
    // Collects the whole choice in marks and range first and changes curveFit only at the end, so
    // each refusal on the way leaves the data as read. It needs the points loaded, because nPoints
    // bounds the numbers it accepts.
    CurveFit& cf = curveFit;
    std::vector<uint8_t> marks;
    FitRange range;
    if (auto e = a.options.find("--exclude"); e != a.options.end()) {
        const std::string rule = "--exclude takes point numbers from 1 to " + std::to_string(cf.nPoints) +
                                 " separated by commas, such as 2,13; not " + e->second;
        // One mark for each point read. The vector stays empty when --exclude is not given, which
        // is how the test below recognises that case.
        marks.assign(static_cast<std::size_t>(cf.nPoints), uint8_t(0));
        std::string_view rest = e->second;
        for (;;) {
            const std::size_t comma = rest.find(',');
            int k = 0;
            // At the last item comma is npos, and substr then takes the rest of the text. An empty
            // item, as in "2,,13", fails in ParseInt and is refused.
            if (!ParseInt(std::string(rest.substr(0, comma)), k) || k < 1 || k > cf.nPoints)
                return UsageError(rule);
            // Numbers on the command line start at 1 and marks at 0, so "2,13" sets marks[1] and
            // marks[12]. A repeated number is refused as a likely slip instead of being ignored.
            if (marks[static_cast<std::size_t>(k - 1)])
                return UsageError("--exclude names point " + std::to_string(k) + " twice");
            marks[static_cast<std::size_t>(k - 1)] = 1;
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    if (auto r = a.options.find("--range"); r != a.options.end()) {
        const std::string& text = r->second;
        const std::size_t colon = text.find(':');
        const std::string rule = "--range takes XMIN:XMAX, either end empty (2:9.5, 2: or :9.5); not " + text;
        // Exactly one colon is required, and ":" alone is refused because it would set neither
        // end. "2:9.5" splits into "2" and "9.5"; for "2:" the upper end keeps the default of
        // FitRange.
        if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos || text.size() == 1)
            return UsageError(rule);
        const std::string lo = text.substr(0, colon), hi = text.substr(colon + 1);
        DATATYPE v = 0;
        if (!lo.empty()) {
            if (!ReadWholeNumber(lo, v)) return UsageError("--range " + NumberProblem(lo));
            range.lo = v;
        }
        if (!hi.empty()) {
            if (!ReadWholeNumber(hi, v)) return UsageError("--range " + NumberProblem(hi));
            range.hi = v;
        }
    }
    if (marks.empty() && !range.Set()) return kExitOk;
    // The marks and the range are judged together, since each may leave enough points alone while
    // both leave too few. Nothing in curveFit has been changed yet.
    if (const std::string problem = ExclusionProblem(cf, marks, range); !problem.empty())
        return Fail(kExitUsage, "--exclude and --range refused: " + problem);
    for (std::size_t i = 0; i < marks.size(); ++i)
        if (marks[i]) cf.SetExcluded(static_cast<int>(i), true);
    cf.fitRange = range;
    return kExitOk;
}

// What the fits take, on standard error beside the points read (not with --json, whose object
// says it).
void ReportLeftOut(const Args& a) {
    // Silent when the fits take every point. Otherwise the reason lists the excluded points, the
    // range, or both, parted by a comma.
    if (a.json || a.command == "batch" || !curveFit.LeavesOut()) return;
    const std::vector<int> excluded = ExcludedPointNumbers(curveFit);
    std::string why;
    if (!excluded.empty()) {
        why = excluded.size() == 1 ? "point " : "points ";
        // The numbers are joined without spaces, in the form --exclude takes them: "points 2,13
        // excluded".
        for (std::size_t i = 0; i < excluded.size(); ++i) why += (i ? "," : "") + std::to_string(excluded[i]);
        why += " excluded";
    }
    if (curveFit.fitRange.Set())
        why += (why.empty() ? "" : ", ") + std::string("fit range ") + FitRangeText(curveFit.fitRange);
    std::cerr << "velmora-cli: the fits take " << PointsUsedText(curveFit) << " (" << why << ")\n";
}

// --tolerance and --max-iterations: the two solver settings for this run, through the checks of
// the Preferences dialog; set after the open, which reads the settings file again.
int SolverOverrides(const Args& a) {
    if (auto t = a.options.find("--tolerance"); t != a.options.end()) {
        DATATYPE v = 0;
        // The two dialog checks used here share one convention: zero accepts and fills v, a
        // negative result means the text could not be taken as a value, and a positive one is the
        // id of the string that explains the refusal, fetched with LoadString.
        const int refusal = CheckToleranceField(t->second, v);
        if (refusal < 0)
            return UsageError(t->second.size() > 25 ? "--tolerance takes at most 25 characters, not " +
                                                          std::to_string(t->second.size())
                                                    : "--tolerance " + NumberProblem(t->second));
        if (refusal > 0) return UsageError("--tolerance " + t->second + " refused: " + LoadString(refusal));
        // Written straight into the global userData, where the fits of this run find it. Reading
        // the settings again after this point would undo the override.
        userData.NonlinearTolerance = v;
    }
    if (auto m = a.options.find("--max-iterations"); m != a.options.end()) {
        int16_t v = 0;
        const int refusal = CheckMaxIterationsField(m->second, v);
        if (refusal < 0)
            return UsageError("--max-iterations takes a whole number of at most 5 digits, not " + m->second);
        if (refusal > 0)
            return UsageError("--max-iterations " + m->second + " refused: " + LoadString(refusal));
        userData.MaxIterations = v;
    }
    return kExitOk;
}

}  // namespace

namespace {

// Standard input as the data file ("-"): read whole, up to the size limit of a data file, into an
// anonymous file in memory that the reader's two passes read as a regular file. Closed (and gone)
// when it goes out of scope.
class StandardInput {
  public:
    // fd_ is still -1 when Read was never called or the memory file could not be created, so there
    // is nothing to close then.
    ~StandardInput() {
        if (fd_ >= 0) ::close(fd_);
    }
    // kExitOk with path() naming the file, or the refusal.
    int Read() {
        // The file has no name in any folder and disappears once its last descriptor is closed, so
        // no exit path has a temporary file to delete. MFD_CLOEXEC keeps the descriptor from
        // passing to a program started with exec.
        fd_ = static_cast<int>(::memfd_create("velmora-stdin", MFD_CLOEXEC));
        if (fd_ < 0)
            return Fail(kExitUsage, std::string("cannot hold standard input: ") + std::strerror(errno));
        char buf[1 << 16];
        long long total = 0;
        for (;;) {
            const ssize_t got = ::read(0, buf, sizeof buf);
            // A read interrupted by a signal has delivered nothing and is simply repeated; only
            // other errors end the run. A result of 0 is the end of the input, so empty input
            // gives an empty file here and is left to the reader to judge.
            if (got < 0 && errno == EINTR) continue;
            if (got < 0)
                return Fail(kExitUsage, std::string("cannot read standard input: ") + std::strerror(errno));
            if (got == 0) break;
            total += got;
            // Tested before the block is written, so memory use stays within the limit even for
            // endless input. Input of exactly the limit is still accepted.
            if (total > kMaxDataFileBytes)
                return Fail(kExitUsage,
                            "standard input holds more than " + std::to_string(kMaxDataFileBytes) +
                                " bytes, more than " + std::to_string(kMaxPoints) + " data lines can hold");
            // write may take only part of a block. If 40000 of 65536 bytes are taken, the next
            // turn continues at buf + 40000 with the remaining 25536; without the loop they would
            // be lost.
            for (ssize_t done = 0; done < got;) {
                const ssize_t put = ::write(fd_, buf + done, static_cast<std::size_t>(got - done));
                if (put < 0 && errno == EINTR) continue;
                if (put < 0)
                    return Fail(kExitUsage,
                                std::string("cannot hold standard input: ") + std::strerror(errno));
                done += put;
            }
        }
        return kExitOk;
    }
    // Opening this path gives a new file description that starts at offset 0, so the position left
    // behind by the writes does not matter. The path is valid only while this object holds the
    // descriptor open.
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

  private:
    int fd_ = -1;
};

}  // namespace

int Open(const Args& a) {
    // Exactly one argument is accepted, the data file or "-". Both refusals come before anything
    // is read.
    if (a.positional.empty()) return UsageError(a.command + " needs a data file");
    if (a.positional.size() > 1) return UsageError("unexpected argument " + a.positional[1]);
    ReadOptions options;
    if (int rc = ReadOptionsOf(a, options)) return rc;
    std::string path = a.positional[0];
    // Declared at function level, not inside the if, because the memory file must still exist
    // while OpenDocument reads it.
    StandardInput in;
    if (path == "-") {
        if (int rc = in.Read()) return rc;
        path = in.path();
    }
    if (!OpenDocument(path, false, options))
        return Fail(kExitUsage, "cannot read the data file " + a.positional[0]);
    // Replaces the /proc path, which means nothing once the memory file is closed, by names that
    // make sense in the output.
    if (a.positional[0] == "-") {
        curveFit.title = "(standard input)";
        docPath = "-";
    }
    ReportReading(a);
    // The order matters: exclusions need the number of points read, ReportLeftOut needs the
    // exclusions applied, and the solver settings must follow the open. ExamineData runs last,
    // with all of these in place.
    if (int rc = ExclusionOptions(a)) return rc;
    ReportLeftOut(a);
    if (int rc = SolverOverrides(a)) return rc;
    ExamineData();
    return kExitOk;
}

int OpenPoints(const Args& a, const DataPoints& points, const std::string& title) {
    // The count is set before ApplicationInit and the values are copied after it, into the arrays
    // curveFit then offers. y must hold as many values as x, because only the size of x sets the
    // count.
    curveFit.nPoints = static_cast<int32_t>(points.x.size());
    curveFit.title = title;
    ApplicationInit(false);  // examined once the points are in
    std::copy(points.x.begin(), points.x.end(), curveFit.x());
    std::copy(points.y.begin(), points.y.end(), curveFit.y());
    if (!points.sigma.empty()) {
        // The sigmas get the full capacity of the data arrays, zero-filled, and not just one entry
        // for each point. Without sigmas in points this vector is not touched here.
        curveFit.sigma.assign(static_cast<std::size_t>(curveFit.capacity), DATATYPE(0));
        std::copy(points.sigma.begin(), points.sigma.end(), curveFit.sigma.begin());
    }
    if (int rc = ExclusionOptions(a)) return rc;
    if (int rc = SolverOverrides(a)) return rc;
    ExamineData();
    return kExitOk;
}

// --fix b=0.5[,c=2]: the parameters held at these values, as the initial-guess dialog's check
// boxes hold them. At least one parameter stays free.
namespace {
// Checks the whole list before storing it, so a refused --fix leaves headless.fixAnswer as it was.
// nParams is the model's parameter count and decides which letters exist.
int FixOption(const std::string& text, int nParams, bool nonlinear, HeadlessHost& headless) {
    if (!nonlinear) return UsageError("--fix applies to the nonlinear models and the user model");
    std::vector<std::pair<int, DATATYPE>> fixes;
    std::string_view rest = text;
    for (;;) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        const std::size_t eq = item.find('=');
        DATATYPE v = 0;
        // The "=" must be the second character, so the name is a single lowercase letter: "b=0.5"
        // gives index 1 and the value 0.5. An empty item has no "=" and fails on the first test,
        // before item[0] is read.
        if (eq != 1 || item[0] < 'a' || item[0] > 'z' || !ReadWholeNumber(item.substr(2), v))
            return UsageError("--fix takes letter=value pairs separated by commas (b=0.5,c=2), not " + text);
        const int index = item[0] - 'a';
        if (index >= nParams)
            return UsageError("--fix: the model has no parameter " + std::string(1, item[0]) + " (it has " +
                              std::to_string(nParams) + ")");
        for (const auto& f : fixes)
            if (f.first == index) return UsageError("--fix names " + std::string(1, item[0]) + " twice");
        fixes.emplace_back(index, v);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    // Duplicates were refused above, so the size counts distinct parameters. For a model with 3
    // parameters, two may be held and a third is refused.
    if (static_cast<int>(fixes.size()) >= nParams)
        return UsageError("--fix may not hold every parameter: at least one must be fitted");
    headless.fixAnswer = fixes;
    return kExitOk;
}

// --bounds a=0:9.5[,c=0:]: the limits the fit keeps these parameters within, as the initial-guess
// dialog's limit fields set them; either end may be left open. Refused for a parameter --fix
// holds and for a lower limit above the upper one.
int BoundsOption(const std::string& text, int nParams, bool nonlinear, HeadlessHost& headless) {
    // Reads headless.fixAnswer to refuse a parameter that is also held, so FixOption must have run
    // first. As there, the answer is stored only when the whole list is good.
    if (!nonlinear) return UsageError("--bounds applies to the nonlinear models and the user model");
    const std::string form =
        "--bounds takes letter=LOW:HIGH pairs separated by commas, either end open "
        "(a=0:9.5,c=0:), not " +
        text;
    std::vector<std::pair<int, std::pair<DATATYPE, DATATYPE>>> bounds;
    std::string_view rest = text;
    for (;;) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        const std::size_t colon = item.find(':');
        // The size test comes first and protects the reads of item[0] and item[1]. Because "="
        // must stand at position 1, a colon can only be found from position 2 on, so colon - 2
        // below cannot go negative.
        if (item.size() < 3 || item[1] != '=' || item[0] < 'a' || item[0] > 'z' ||
            colon == std::string_view::npos)
            return UsageError(form);
        const std::string name(1, item[0]);
        // An open end stays infinite, so "c=0:" becomes 0 to infinity and the comparison of the
        // limits needs no special case. For "a=0:9.5" the colon is at 3, which gives low "0" and
        // high "9.5".
        DATATYPE lo = -Limits::infinity(), hi = Limits::infinity();
        const std::string_view low = item.substr(2, colon - 2), high = item.substr(colon + 1);
        if ((!low.empty() && !ReadWholeNumber(low, lo)) || (!high.empty() && !ReadWholeNumber(high, hi)))
            return UsageError(form);
        if (low.empty() && high.empty()) return UsageError("--bounds " + name + "=: sets no limit");
        const int index = item[0] - 'a';
        if (index >= nParams)
            return UsageError("--bounds: the model has no parameter " + name + " (it has " +
                              std::to_string(nParams) + ")");
        for (const auto& b : bounds)
            if (b.first == index) return UsageError("--bounds names " + name + " twice");
        for (const auto& f : headless.fixAnswer)
            if (f.first == index)
                return UsageError("--bounds and --fix both name " + name +
                                  ": a held parameter takes no limits");
        // Equal limits pass this test; only a lower limit strictly above the upper one is refused.
        if (lo > hi)
            return UsageError("--bounds " + name + ": the lower limit " + Num(lo) + " lies above the upper " +
                              Num(hi));
        bounds.push_back({index, {lo, hi}});
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    headless.boundsAnswer = bounds;
    return kExitOk;
}
}  // namespace

// Why the data gray model id: too few points, or the values of the data outside its domain.
std::string GrayedBecause(int id) {
    // Meant for a model already found grayed. It explains the state and does not decide it: the
    // caller asks commandState for that.
    const CurveFit& cf = curveFit;
    if (cf.nPoints < 2) return "it has fewer than 2 points";
    int grayedBy = 0;
    // A model may appear in several rules, so their conditions are combined. The mask then keeps
    // only those that the data meet and that matter to this model: negative y is not mentioned for
    // a model grayed only by negative x.
    for (const CommandRule& r : CommandRules())
        if (r.command == id) grayedBy |= r.grayedBy;
    const int bits = filter(0, nullptr, cf) & grayedBy;
    std::vector<std::string> held;
    if (bits & kXZero) held.push_back("an x of 0");
    if (bits & kXNegative) held.push_back("negative x (the smallest is " + Num(cf.minX) + ")");
    if (bits & kYZero) held.push_back("a y of 0");
    if (bits & kYNegative) held.push_back("negative y (the smallest is " + Num(cf.minY) + ")");
    if (held.empty()) return "its rules exclude these data";
    std::string list;
    // Joins the reasons as a sentence would: one stands alone, two become "A and B", three become
    // "A, B and C".
    for (std::size_t i = 0; i < held.size(); ++i)
        list += (i == 0 ? "" : i + 1 == held.size() ? " and " : ", ") + held[i];
    return "its formula takes no such values, and the data hold " + list;
}

// Fits the model of --model as the model command does; 0 when its fit is stored.
int FitModel(const Args& a, HeadlessHost& headless, int& id, const std::function<int()>& open) {
    // Works in three stages: checks that need only the command line, then loading the data, then
    // checks that depend on the data and the answers to the dialogs. A mistake in the first stage
    // is reported without reading the file.
    auto m = a.options.find("--model");
    if (m == a.options.end()) return UsageError(a.command + " needs --model ID");
    if (!ParseInt(m->second, id) || id < kFirstModel || id > kLastModel)
        return UsageError("--model takes a model id from 500 to 538, not " + m->second);
    int degree = 0;
    const bool degreeGiven = a.options.count("--degree") > 0;
    if (degreeGiven) {
        const std::string& d = a.options.at("--degree");
        if (id != 502) return UsageError("--degree applies to the polynomial, model 502");
        if (!ParseInt(d, degree)) return UsageError("--degree takes an integer, not " + d);
    }
    DATATYPE tension = 0;
    if (auto t = a.options.find("--tension"); t != a.options.end()) {
        // The tension stays 0 when the option is not given. Zero is below the smallest accepted
        // value, so it can serve as "not given" where the answer is set after the open.
        if (id != 511) return UsageError("--tension applies to the tension spline, model 511");
        // The tension dialog's rule: at least twice the smallest normal value.
        if (!ReadWholeNumber(t->second, tension) || !TensionAccepted(tension))
            return UsageError("--tension takes a number of at least " + Num(kMinTension) + ", not " +
                              t->second);
    }
    std::string expr;
    const auto e = a.options.find("--expr"), u = a.options.find("--user");
    if (e != a.options.end() && u != a.options.end())
        return UsageError("--expr and --user exclude each other");
    if (u != a.options.end()) {
        if (id != kUserModelId) return UsageError("--user applies to the user model, model 533");
        const auto stored = FindUserModel(u->second);
        if (!stored)
            return Fail(kExitUsage, "no stored user model is called " + u->second + " in " + IniPath());
        expr = *stored;
        // A stored expression passes the same length limit and verification as a typed one before
        // it is used. The failure text includes the expression, as the user gave only its name.
        if (expr.size() > static_cast<std::size_t>(kMaxExpressionLength) || CheckUserModelText(expr) != 0)
            return Fail(kExitUsage, "the stored user model " + u->second + " does not verify: " + expr);
    } else if (e != a.options.end()) {
        if (id != kUserModelId) return UsageError("--expr applies to the user model, model 533");
        expr = e->second;
        // The user-model dialog's checks: at most 254 characters, and the expression verified.
        if (expr.size() > static_cast<std::size_t>(kMaxExpressionLength))
            return UsageError("--expr takes at most " + std::to_string(kMaxExpressionLength) + " characters");
        // Returns the status without a text of its own, so with no earlier failure in the report
        // RunFault falls back on the last message the program showed.
        if (CheckUserModelText(expr) != 0) return kExitUsage;
        // Readings that differ from what is usually meant: said, not refused.
        for (const std::string& w : ExpressionWarnings(expr))
            std::cerr << "velmora-cli: warning: " << w << "\n";
    } else if (id == kUserModelId) {
        return UsageError("the user model needs --expr EXPR or --user NAME");
    }
    // The caller's open must leave a loaded document, as Open does, because everything below reads
    // curveFit.
    if (int rc = open ? open() : Open(a)) return rc;
    if (tension != 0) headless.tensionAnswer = tension;
    if (id == kUserModelId) {
        // The user-model dialog, answered with the expression.
        headless.script("userModel", [expr] {
            BeginUserModelDialog();
            return AcceptUserModel(expr) == 0;
        });
    }

    const CFParam before = ModelParam(id);
    // Possible only now, since whether a model applies depends on the values loaded.
    if (commandState.ItemGrayed(id)) {
        return Fail(kExitUsage,
                    "model " + std::to_string(id) + " (" + before.name +
                        ") does not apply to this data set: " + GrayedBecause(id));
    }
    // Asks the loaded data rather than the --weights flag, so data sets with sigmas supplied
    // through open are covered too.
    if (curveFit.weighted()) {
        if (before.kind != kKindNonlinear && before.kind != kKindDirect)
            return Fail(
                kExitUsage,
                "--weights applies to the regression models: " + before.name + " passes through every point");
    }
    if (id == 502) {
        // The degree dialog's rules, told in the CLI's words before the dialog repeats them.
        const int n = curveFit.IncludedCount();
        // Without --degree the program's current polyDegree is used, and it must pass the same
        // test, so a default too high for a small data set is refused here as well.
        const int wanted = degreeGiven ? degree : polyDegree;
        if (!PolyDegreeDialogMayOpen(n)) {
            return Fail(kExitUsage,
                        "a polynomial fit needs at least " + std::to_string(kMinPolyPoints) + " points; " +
                            a.positional[0] + " has " + std::to_string(n));
        }
        if (!PolyDegreeAccepted(wanted, n, userData.MaxPolyDegree)) {
            return Fail(kExitUsage,
                        "degree " + std::to_string(wanted) + " refused: the degree must be " +
                            PolyDegreeLimitsText(n, userData.MaxPolyDegree));
        }
        headless.degreeAnswer = wanted;
    }

    // Read only where an option needs it: the user model's count comes from its expression.
    const auto nParams = [&] { return id == kUserModelId ? NumberOfParams(expr) : before.nParams; };
    if (auto g = a.options.find("--guess"); g != a.options.end()) {
        // The initial-guess dialog is shown for this run and answered with these values.
        if (before.kind != kKindNonlinear)
            return UsageError("--guess applies to the nonlinear models and the user model");
        std::vector<DATATYPE> values;
        std::string_view rest = g->second;
        for (;;) {
            const std::size_t comma = rest.find(',');
            DATATYPE v = 0;
            const std::string_view item = rest.substr(0, comma);
            if (!ReadWholeNumber(item, v))
                return UsageError("--guess takes numbers separated by commas, not " + g->second);
            values.push_back(v);
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        const int wanted = nParams();
        // There must be one value for each parameter, since the values are matched to the
        // parameters by position alone. For the user model the count comes from the expression:
        // one with a, b and c needs three values.
        if (static_cast<int>(values.size()) != wanted)
            return UsageError("--guess needs " + std::to_string(wanted) + " values for " + before.name);
        // Turns on the initial-guess dialog, through which the values reach the fit. --fix and
        // --bounds set it too, because their answers belong to the same dialog and would otherwise
        // have no effect without --guess.
        userData.InitGuess = 1;
        headless.guessAnswer = values;
    }

    // Must stay ahead of --bounds, which compares its letters with the parameters held here.
    if (auto f = a.options.find("--fix"); f != a.options.end()) {
        if (int rc = FixOption(f->second, nParams(), before.kind == kKindNonlinear, headless)) return rc;
        userData.InitGuess = 1;
    }
    if (auto b = a.options.find("--bounds"); b != a.options.end()) {
        if (int rc = BoundsOption(b->second, nParams(), before.kind == kKindNonlinear, headless)) return rc;
        userData.InitGuess = 1;
    }

    headless.beginCommand();
    // A failed model command adds no text here; its reason is the message the program showed,
    // which RunFault picks up. The history file is looked at only after a successful command.
    if (DoModelCommand(id) != 0) return kExitFailed;
    return HistoryFailure();
}

void FinishProgress(const Args& a, const HeadlessHost& headless) {
    if (!a.flags.count("--progress") || headless.batchProgress.empty()) return;
    const std::string& last = headless.batchProgress.back();
    // Takes the total from the last line and prints it as the count as well: "Scout: 7 of 12
    // models" becomes "Scout: 12 of 12 models". A line without the expected parts is skipped,
    // since nothing could be cut from it.
    const std::size_t colon = last.find(": "), of = last.find(" of "), models = last.find(" models");
    if (colon == std::string::npos || of == std::string::npos || models == std::string::npos || models < of)
        return;
    const std::string n = last.substr(of + 4, models - of - 4);
    std::cerr << last.substr(0, colon) << ": " << n << " of " << n << " models\n";
}

int HistoryFailure() {
    // No failure without an enabled history or without a recorded error. Call it after the last
    // fit that writes the history, or a later write error goes unreported.
    if (!historyFile.enabled || historyFile.error.empty()) return kExitOk;
    // A history cut short is removed rather than left to pass for a whole one.
    struct stat st {};
    // Only a regular file is removed, so a device or pipe given as the path stays. The message
    // mentions the removal only when unlink succeeded.
    const bool removed = ::stat(historyFile.path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                         ::unlink(historyFile.path.c_str()) == 0;
    return Fail(kExitFailed,
                "the history file (--history) " + historyFile.path + " " + historyFile.error +
                    (removed ? "; the part written was removed" : ""));
}

}  // namespace velmora::cli
