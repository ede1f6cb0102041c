// velmora-cli's shared parts: the parsed command line, the registry of commands, and the steps
// every command takes the desktop's way (open the document, fit a model).
#pragma once

#include "commands/fitjson.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/output.h"
#include "core/curvefit.h"
#include "errors/types.h"
#include "files/datafile.h"
#include "headless/headlesshost.h"

namespace velmora::cli {

// Exit status: success, the computation failed, usage or input-file error (3 is the terminate
// path).
constexpr int kExitOk = 0, kExitFailed = 1, kExitUsage = 2;
// A fit stored and shown although it did not converge (the iteration limit).
constexpr int kExitNotConverged = 4;

// The highest column --columns takes.
constexpr int kMaxColumn = 1000;

struct Args {
    std::string command;
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;  // "--name" -> value
    std::set<std::string> flags;                 // the options without a value that were given
    bool json = false;
    bool help = false;
    bool version = false;
};

using CommandFn = int (*)(const Args& a, HeadlessHost& headless);

// One command of velmora-cli. A command file registers itself with a static CommandRegistration,
// so adding a command needs no change elsewhere.
struct Command {
    const char* name;
    int order;                         // place in the usage text
    const char* usage;                 // its lines of the usage text, each ending in "\n"
    std::vector<const char*> options;  // its options that take a value
    CommandFn run;
    std::vector<const char*> flags = {};  // its options without a value
};

struct CommandRegistration {
    explicit CommandRegistration(Command c);
};

const std::vector<Command>& Commands();
// The usage text: of every command, or of command alone.
std::string UsageText(const std::string& command = {});

// What the run reports beside its output: the CLI's own failure text, and whether a command
// already printed its JSON object (otherwise a failed run prints the error object).
struct RunReport {
    std::string failure;
    bool jsonPrinted = false;
    std::string command;  // the command named on the line, for the pointer to its help
};
RunReport& TheRunReport();

// The failure of a run for --json: the CLI's own text, followed by the last message the program
// showed (whose fault class and detail it carries).
JsonError RunFault(const HeadlessHost& headless);

// A message of the program in the command line's words: options and the settings file's keys
// where the desktop's texts name its menus and dialogs.
std::string ForTheCommandLine(std::string text);

// Prints "velmora-cli: message" on standard error and keeps it as the run's failure; returns
// status.
int Fail(int status, const std::string& message);

// Prints the problem on one line and "see velmora-cli COMMAND --help" to standard error;
// returns kExitUsage.
int UsageError(const std::string& what);

// The command line: the command, its arguments, "--name value" and "--name=value" options (each
// at most once), flags, "--" ending the options. False with the problem in error. Every command's
// options are known to it through Commands().
bool ParseArgs(int argc, char** argv, Args& a, std::string& error);

// The arguments with "-o -" taken as no -o: the output goes to standard output.
Args StandardOutputAsDefault(const Args& a);

bool ParseInt(const std::string& s, int& v);
// The letter of parameter i: a, b, c, ...
std::string ParamName(int i);

// Why text is no number a value option takes: "takes a number, not x", or "1e400 is beyond the
// largest number this build can hold (1.8e308)".
std::string NumberProblem(const std::string& text);

// A number option read by the program's one number reader. Returns true when present and valid;
// otherwise false, with rc set to the usage error when it is required or malformed.
bool NumberOption(const Args& a, const char* name, DATATYPE& v, bool required, int& rc);

// Opens the data file of the command as the Open command does once the file is chosen, then
// examines it; "-" reads standard input. kExitOk, or kExitUsage with the reason on standard
// error.
int Open(const Args& a);

// With --progress, the search's last progress line: "LABEL: n of n models" once all are done.
void FinishProgress(const Args& a, const HeadlessHost& headless);

// The history file's failure (--history), once the fits that write it are done: kExitOk, or
// kExitFailed with the path and the reason, the part written removed.
int HistoryFailure();

// What was read, on standard error: the reader's warnings (always) and, without --json, the
// points used and the lines skipped (ReadingJson, commands/fitjson: the same counts as JSON
// members).
void ReportReading(const Args& a);
// The fit range as JSON and as text: FitRangeJson and FitRangeText (commands/fitjson).

// Opens the data file and fits the model of --model as the model command does (with --degree
// and --guess). kExitOk when its fit is stored; id is the model. open, when given, loads the
// data set instead of Open(a).
int FitModel(const Args& a, HeadlessHost& headless, int& id, const std::function<int()>& open = {});

// Makes points the document, as Open does with a file's points (title as its title), then
// applies the run's solver options and examines it.
int OpenPoints(const Args& a, const DataPoints& points, const std::string& title);

// fit --json of a stored fit and its "status" are FitJson and FitStatusOf (commands/fitjson).

// The scout command's search on the data file of a (or on points, when given), without its
// output: kExitOk with best the winner.
int ScoutModels(const Args& a, HeadlessHost& headless, int& best, const DataPoints* points = nullptr);
// Writes the document as a project to --save-project's path when it is given (the data, the
// exclusions and the fits of the run). kExitOk, or kExitFailed when it could not be written.
int SaveProjectIfAsked(const Args& a);

// scout --json's "ranking" array of the search just run.
std::string RankingJson();

}  // namespace velmora::cli
