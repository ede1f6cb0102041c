// velmora-cli usermodels: the library of user models in the settings file.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "cli/cli.h"
#include "cli/output.h"
#include "files/samefile.h"
#include "files/settings.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "usermodel/parser.h"
#include "usermodel/usermod.h"

namespace velmora::cli {

namespace {

// list: one "name<TAB>expression" line per stored model, in key order.
// save NAME EXPR: the model name dialog's and the user-model dialog's checks, then stored.
// delete NAME: the first model of that name removed, later entries moving down one key.
// A settings file that does not exist yet is created, but of the folders only the default
// settings folder: --settings or VELMORA_INI naming a missing folder is refused.
int SettingsFolderWritable(const Args& a) {
    namespace fs = std::filesystem;
    // The error_code overload keeps exists from throwing: an unreadable path counts as missing,
    // and the folder test then decides.
    std::error_code ec;
    if (fs::exists(IniPath(), ec) || FolderExists(IniPath())) return kExitOk;
    // An empty VELMORA_INI counts as unset. The pointer is tested before it is dereferenced,
    // because getenv returns null for a missing variable.
    const bool chosen =
        a.options.count("--settings") > 0 || (std::getenv("VELMORA_INI") && *std::getenv("VELMORA_INI"));
    // A missing default folder is no obstacle, so the caller goes on to its save or delete.
    if (!chosen) return kExitOk;
    return Fail(kExitUsage,
                "the folder of the settings file " + IniPath() +
                    " does not exist; only the default settings folder is ever created");
}

// A name the library cannot hold is a usage error, told before anything is read or written.
int NameProblem(const std::string& name) {
    std::size_t end = name.size();
    while (end > 0 && (name[end - 1] == ' ' || name[end - 1] == '\t')) --end;
    if (end == 0) return UsageError("the model name is empty");
    if (end > static_cast<std::size_t>(kModelNameLength))
        return UsageError("the model name takes at most " + std::to_string(kModelNameLength) +
                          " characters, not " + std::to_string(end));
    if (name.find_first_of("\r\n") != std::string::npos)
        return UsageError("the model name may not hold a line break");
    return kExitOk;
}

// A refused write, with the reason the settings file gave.
int NotWritten(const std::string& what) {
    const std::string& why = ProfileWriteError();
    return Fail(kExitFailed, what + IniPath() + (why.empty() ? std::string() : ": the file " + why));
}

void LockWarnings() {
    for (const std::string& w : TakeProfileLockWarnings()) std::cerr << "velmora-cli: warning: " << w << "\n";
}

int UserModels(const Args& a, HeadlessHost&) {
    const auto& p = a.positional;
    const std::string verb = p.empty() ? std::string() : p[0];
    if (a.flags.count("--replace") && verb != "save")
        return UsageError("--replace applies to usermodels save");
    if (verb == "list" && p.size() == 1) {
        const auto library = ReadUserModelLibrary();
        if (a.json) {
            TheRunReport().jsonPrinted = true;
            std::cout << "{\"userModels\": [";
            for (std::size_t i = 0; i < library.size(); ++i)
                std::cout << (i ? ", " : "") << "{\"name\": " << JsonString(library[i].name)
                          << ", \"expression\": " << JsonString(library[i].expression) << "}";
            std::cout << "]}\n";
            return kExitOk;
        }
        for (const LibraryEntry& e : library) std::cout << e.name << "\t" << e.expression << "\n";
        return kExitOk;
    }
    if (verb == "save" && p.size() == 3) {
        const std::string& name = p[1];
        const std::string& expr = p[2];
        if (expr.size() > static_cast<std::size_t>(kMaxExpressionLength))
            return UsageError("the expression takes at most " + std::to_string(kMaxExpressionLength) +
                              " characters");
        if (int rc = NameProblem(name)) return rc;
        if (expr.find_first_of("\r\n") != std::string::npos)
            return UsageError("the expression may not hold a line break");
        if (CheckModelName(name) != 0 || CheckUserModelText(expr) != 0) return kExitUsage;
        if (int rc = SettingsFolderWritable(a)) return rc;
        // The test for the name and the store are one read-modify-write under the lock.
        const ProfileLock lock(IniPath());
        if (!lock.held()) return NotWritten("the model could not be stored in ");
        const bool exists = FindUserModel(name).has_value();
        if (exists && !a.flags.count("--replace"))
            return Fail(kExitUsage,
                        "a user model called " + name + " is stored already; --replace replaces it");
        if (exists && !DeleteUserModel(name)) return NotWritten("the model could not be replaced in ");
        if (!SaveUserModel(name, expr)) return NotWritten("the model could not be stored in ");
        LockWarnings();
        if (a.json) {
            TheRunReport().jsonPrinted = true;
            std::cout << "{\"saved\": {\"name\": " << JsonString(name)
                      << ", \"expression\": " << JsonString(expr)
                      << ", \"replaced\": " << (exists ? "true" : "false") << "}}\n";
        }
        return kExitOk;
    }
    if (verb == "delete" && p.size() == 2) {
        if (int rc = SettingsFolderWritable(a)) return rc;
        const ProfileLock lock(IniPath());
        if (!lock.held()) return NotWritten("the model could not be removed from ");
        if (!FindUserModel(p[1])) {
            return Fail(kExitUsage, "no stored user model is called " + p[1]);
        }
        if (!DeleteUserModel(p[1])) return NotWritten("the model could not be removed from ");
        LockWarnings();
        if (a.json) {
            TheRunReport().jsonPrinted = true;
            std::cout << "{\"deleted\": {\"name\": " << JsonString(p[1]) << "}}\n";
        }
        return kExitOk;
    }
    return UsageError("usermodels takes list, save NAME EXPR or delete NAME");
}

// The empty list means the command has no options of its own that take a value; NAME and EXPR
// arrive as positional words after the verb.
const CommandRegistration kUserModels(
    {"usermodels",
     95,
     "  usermodels list|save NAME EXPR [--replace]|delete NAME [--json]\n"
     "                                       the library of user models in the settings file;\n"
     "                                       save and delete create the settings file when it is\n"
     "                                       missing (of the folders only the default settings\n"
     "                                       folder); saving a stored name needs --replace\n",
     {},
     UserModels,
     {"--replace"}});

}  // namespace

}  // namespace velmora::cli
