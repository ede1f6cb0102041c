// velmora-cli: the headless program. It runs the desktop's own code path (open the document,
// examine it, the model command, the fit driver) through the headless host.
#include <exception>
#include <iostream>
#include <string>

#include "cli/cli.h"
#include "commands/globals.h"
#include "commands/handlers.h"
#include "core/errorreport.h"
#include "core/globals.h"
#include "errors/error.h"
#include "headless/headlesshost.h"
#include "nonlin/nonlin.h"
#include "platform/paths.h"

using namespace velmora;

namespace velmora::cli {
namespace {

bool ParseArgs(int argc, char** argv, Args& a, std::string& error) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string s = argv[i];
        if (optionsEnded) {
            (a.command.empty() ? a.command : a.positional.emplace_back()) = s;
        } else if (s == "--") {
            optionsEnded = true;  // what follows is taken as it stands, e.g. an expression "-a*x"
        } else if (s == "--json") {
            a.json = true;
        } else if (s == "--help" || s == "-h") {
            a.help = true;
        } else if (s == "--version") {
            a.version = true;
        } else if (s.size() > 1 && s[0] == '-') {
            bool known = s == "--settings" || s == "--history", flag = false;
            for (const Command& c : Commands()) {
                for (const char* w : c.options) known = known || s == w;
                for (const char* w : c.flags) flag = flag || s == w;
            }
            if (flag && !known) {
                a.flags.insert(s);
                continue;
            }
            if (!known) {
                error = "unknown option " + s;
                return false;
            }
            if (i + 1 >= argc) {
                error = s + " needs a value";
                return false;
            }
            a.options[s] = argv[++i];
        } else if (a.command.empty()) {
            a.command = s;
        } else {
            a.positional.push_back(s);
        }
    }
    return true;
}

int Run(int argc, char** argv, HeadlessHost& headless) {
    Args a;
    std::string error;
    if (!ParseArgs(argc, argv, a, error)) return UsageError(error);
    if (a.help) {
        std::cout << UsageText();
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
    for (const auto& [name, value] : a.options) {
        bool mine = name == "--settings" || name == "--history";
        for (const char* w : command->options) mine = mine || name == w;
        if (!mine) return UsageError(name + " does not apply to " + a.command);
    }
    for (const std::string& name : a.flags) {
        bool mine = false;
        for (const char* w : command->flags) mine = mine || name == w;
        if (!mine) return UsageError(name + " does not apply to " + a.command);
    }

    ResetGlobals();
    // Settings are read with their defaults when the file is missing; these commands never
    // create or write it.
    auto s = a.options.find("--settings");
    BuildIniPath(s == a.options.end() ? std::string() : s->second);
    // The iteration history is written only when asked for.
    auto h = a.options.find("--history");
    historyFile.enabled = h != a.options.end();
    if (historyFile.enabled) historyFile.path = h->second;

    headless.beginCommand();
    return command->run(a, headless);
}

}  // namespace
}  // namespace velmora::cli

int main(int argc, char** argv) {
    HeadlessHost headless;
    host = &headless;
    InstallFailureHandlers();
    try {
        return velmora::cli::Run(argc, argv, headless);
    } catch (const ErrorInfo& e) {
        std::cerr << ErrorMessageText(e) << "\n";
        return velmora::cli::kExitFailed;
    } catch (const std::exception& e) {
        std::cerr << "velmora-cli: " << e.what() << "\n";
        return velmora::cli::kExitFailed;
    }
}
