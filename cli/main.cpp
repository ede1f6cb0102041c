// velmora-cli: the headless program. It runs the desktop's own code path (open the document,
// examine it, the model command, the fit driver) through the headless host.
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/output.h"
#include "commands/handlers.h"
#include "commands/resetglobals.h"
#include "core/errorreport.h"
#include "core/globals.h"
#include "errors/error.h"
#include "files/samefile.h"
#include "files/settings.h"
#include "headless/headlesshost.h"
#include "nonlin/nonlin.h"
#include "platform/paths.h"
#include "platform/profile.h"

using namespace velmora;

namespace velmora::cli {
namespace {

// The commands that read a data file: every one but models and usermodels.
bool ReadsDataFile(const Args& a) {
    return a.command != "models" && a.command != "usermodels" && !a.positional.empty();
}

// Options every command that reads a data file takes, and those of every command that fits.
const char* const kDataOptions[] = {"--columns"};
const char* const kDataFlags[] = {"--csv", "--decimal-comma", "--weights"};
const char* const kFitOptions[] = {"--tolerance", "--max-iterations", "--exclude", "--range"};

bool In(const std::string& name, const auto& list) {
    for (const char* w : list)
        if (name == w) return true;
    return false;
}

bool TakesOption(const Command& c, const std::string& name, bool flag) {
    const std::string command = c.name;
    const bool readsData = command != "models" && command != "usermodels";
    const bool fits = readsData && command != "info";
    bool expr = false;
    for (const char* w : c.options) expr = expr || std::string(w) == "--expr";
    if (flag) return In(name, c.flags) || (readsData && In(name, kDataFlags));
    return name == "--settings" || name == "--history" || In(name, c.options) ||
           (readsData && In(name, kDataOptions)) || (fits && In(name, kFitOptions)) ||
           (expr && name == "--user");
}

}  // namespace

bool ParseArgs(int argc, char** argv, Args& a, std::string& error) {
    bool optionsEnded = false;
    auto command = [&](const std::string& s) {
        a.command = s;
        for (const Command& c : Commands())
            if (s == c.name) TheRunReport().command = s;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string s = argv[i];
        if (optionsEnded) {
            if (a.command.empty())
                command(s);
            else
                a.positional.push_back(s);
        } else if (s == "--") {
            optionsEnded = true;  // what follows is taken as it stands, e.g. an expression "-a*x"
        } else if (s == "--json") {
            a.json = true;
        } else if (s == "--help" || s == "-h") {
            a.help = true;
        } else if (s == "--version") {
            a.version = true;
        } else if (s.size() > 1 && s[0] == '-') {
            // --name=value is --name value; a lone "-" is an argument (standard input or output).
            std::string name = s, value;
            const std::size_t eq = s.find('=');
            const bool inlineValue = s.rfind("--", 0) == 0 && eq != std::string::npos;
            if (inlineValue) {
                name = s.substr(0, eq);
                value = s.substr(eq + 1);
            }
            bool known = false, flag = false;
            for (const Command& c : Commands()) {
                known = known || TakesOption(c, name, false);
                flag = flag || TakesOption(c, name, true);
            }
            if (flag && !known) {
                if (inlineValue) {
                    error = name + " takes no value";
                    return false;
                }
                if (!a.flags.insert(name).second) {
                    error = name + " is given twice";
                    return false;
                }
                continue;
            }
            if (!known) {
                error = "unknown option " + name;
                return false;
            }
            if (!inlineValue) {
                if (i + 1 >= argc) {
                    error = name + " needs a value";
                    return false;
                }
                value = argv[++i];
            }
            // A repeated option is refused rather than silently taking one of its values.
            if (const auto seen = a.options.find(name); seen != a.options.end()) {
                error = name + " is given twice (" + seen->second + " and " + value + ")";
                return false;
            }
            a.options[name] = value;
        } else if (a.command.empty()) {
            command(s);
        } else {
            a.positional.push_back(s);
        }
    }
    return true;
}

namespace {

// The files a command writes may neither replace a file it reads nor land in a folder that
// does not exist: both refused before anything is read or written.
int CheckOutputs(const Args& a) {
    struct Named {
        std::string what, path;
    };
    std::vector<Named> inputs, outputs;
    if (ReadsDataFile(a) && a.positional[0] != "-") inputs.push_back({"the data file", a.positional[0]});
    inputs.push_back({"the settings file", IniPath()});
    if (auto h = a.options.find("--history"); h != a.options.end())
        outputs.push_back({"the history file (--history)", h->second});
    if (auto o = a.options.find("-o"); o != a.options.end()) {
        // "-o -" is standard output, which --json keeps for its one object.
        if (o->second == "-" && a.json)
            return UsageError("-o - writes to standard output, which --json owns");
        if (o->second != "-") outputs.push_back({"the output file (-o)", o->second});
    }
    if (auto o = a.options.find("--save-project"); o != a.options.end())
        outputs.push_back({"the project file (--save-project)", o->second});
    if (auto h = a.options.find("--history"); h != a.options.end() && h->second == "-")
        return UsageError("--history takes a file, not standard output");
    // One file named for two outputs would hold only the last one written.
    namespace fs = std::filesystem;
    for (std::size_t i = 0; i < outputs.size(); ++i)
        for (std::size_t j = i + 1; j < outputs.size(); ++j) {
            if (IsSameFile(outputs[i].path, outputs[j].path) ||
                fs::absolute(outputs[i].path).lexically_normal() ==
                    fs::absolute(outputs[j].path).lexically_normal())
                return UsageError(outputs[i].what + " and " + outputs[j].what + " name one file, " +
                                  outputs[j].path);
        }
    for (const Named& out : outputs) {
        std::error_code ec;
        if (std::filesystem::is_directory(out.path, ec))
            return Fail(kExitUsage, out.what + " " + out.path + " is a folder");
        if (!FolderExists(out.path))
            return Fail(kExitUsage,
                        "cannot write " + out.what + " " + out.path + ": its folder does not exist");
        for (const Named& in : inputs)
            if (IsSameFile(out.path, in.path))
                return Fail(kExitUsage,
                            out.what + " " + out.path + " is the same file as " + in.what + " " + in.path +
                                ": nothing was written");
    }
    return kExitOk;
}

int Run(int argc, char** argv, HeadlessHost& headless, Args& a) {
    std::string error;
    if (!ParseArgs(argc, argv, a, error)) {
        // A script that asked for JSON gets it also when the arguments stop the parse early.
        for (int i = 1; i < argc; ++i) a.json = a.json || std::string(argv[i]) == "--json";
        return UsageError(error);
    }
    if (a.help) {
        std::cout << UsageText(a.command);
        return kExitOk;
    }
    if (a.version && a.json) {
        TheRunReport().jsonPrinted = true;
        std::cout << "{\"version\": " << JsonString(VELMORA_VERSION)
                  << ", \"precision\": " << (GetPrecision() ? "\"single\"" : "\"double\"") << "}\n";
        return kExitOk;
    }
    if (a.version) {
        std::cout << "velmora-cli " << VELMORA_VERSION
                  << (GetPrecision() ? " (single precision)" : " (double precision)") << "\n";
        return kExitOk;
    }
    if (a.command.empty()) return UsageError("no command");
    const Command* command = nullptr;
    for (const Command& c : Commands())
        if (a.command == c.name) command = &c;
    if (!command) return UsageError("unknown command " + a.command);
    // An option of another command is refused rather than silently ignored.
    for (const auto& [name, value] : a.options)
        if (!TakesOption(*command, name, false)) return UsageError(name + " does not apply to " + a.command);
    for (const std::string& name : a.flags)
        if (!TakesOption(*command, name, true)) return UsageError(name + " does not apply to " + a.command);

    ResetGlobals();
    // Settings are read with their defaults when the file is missing; these commands never
    // create or write it.
    auto s = a.options.find("--settings");
    BuildIniPath(s == a.options.end() ? std::string() : s->second);
    // The iteration history is written only when asked for.
    auto h = a.options.find("--history");
    historyFile.enabled = h != a.options.end();
    if (historyFile.enabled) historyFile.path = h->second;
    // The settings file is read whole: it must be a regular file of a sensible size.
    if (const std::string why = ProfileFileProblem(IniPath()); !why.empty())
        return Fail(kExitUsage, "the settings file " + IniPath() + " " + why + ": it was not read");
    if (int rc = CheckOutputs(a)) return rc;
    for (const std::string& key : UnreadableSettings())
        std::cerr << "velmora-cli: warning: " << IniPath() << " holds " << key
                  << ", which is no number: its default is used\n";

    headless.beginCommand();
    return command->run(a, headless);
}

}  // namespace
}  // namespace velmora::cli

int main(int argc, char** argv) {
    using namespace velmora::cli;
    HeadlessHost headless;
    headless.wording = ForTheCommandLine;
    host = &headless;
    InstallFailureHandlers();
    Args a;
    int rc = kExitFailed;
    JsonError fault;
    try {
        rc = Run(argc, argv, headless, a);
    } catch (const ErrorInfo& e) {
        fault.message = ErrorMessageText(e);
        fault.code = e.code;
        fault.detail = std::string(e.detail, strnlen(e.detail, sizeof e.detail));
        std::cerr << fault.message << "\n";
    } catch (const std::exception& e) {
        fault.message = e.what();
        std::cerr << "velmora-cli: " << e.what() << "\n";
    }
    // With --json a run that printed no object of its own says why it failed in one.
    if (a.json && rc != kExitOk && !TheRunReport().jsonPrinted) {
        if (fault.message.empty()) fault = RunFault(headless);
        std::cout << ErrorJson(fault) << "\n";
    }
    return rc;
}
