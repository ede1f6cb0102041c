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

// A branch is taken when both the verb and the exact number of words match. "save NAME" without an
// expression has 2 words instead of 3, so it falls through to the usage error at the end.
int UserModels(const Args& a, HeadlessHost&) {
    const auto& p = a.positional;
    const std::string verb = p.empty() ? std::string() : p[0];
    // Tested before the verbs, so that a misplaced --replace is reported and not silently ignored
    // by list or delete.
    if (a.flags.count("--replace") && verb != "save")
        return UsageError("--replace applies to usermodels save");
    if (verb == "list" && p.size() == 1) {
        // An empty library is no error: the JSON form gives an empty array, the text form prints
        // nothing, and both exit with success.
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
        // The length is tested ahead of the text check, so an overlong expression is refused
        // before it gets there. The cast avoids comparing signed with unsigned.
        if (expr.size() > static_cast<std::size_t>(kMaxExpressionLength))
            return UsageError("the expression takes at most " + std::to_string(kMaxExpressionLength) +
                              " characters");
        // Evaluated left to right up to the first refusal, so the expression is not checked once
        // the name has been refused. Zero from a check means accepted.
        if (name.empty() || CheckModelName(name) != 0 || CheckUserModelText(expr) != 0) return kExitUsage;
        // Comes after the checks on the arguments and before the library is touched, so a refused
        // folder leaves the stored models as they were.
        if (int rc = SettingsFolderWritable(a)) return rc;
        // Kept in a variable because the answer is needed again after the save, for "replaced"; by
        // then a lookup would find the name in either case.
        const bool exists = FindUserModel(name).has_value();
        if (exists && !a.flags.count("--replace"))
            return Fail(kExitUsage,
                        "a user model called " + name + " is stored already; --replace replaces it");
        // Replacing is a delete followed by a save, so the old entry does not remain beside the
        // new one. For a new name the first operand is false and nothing is deleted.
        if (exists && !DeleteUserModel(name))
            return Fail(kExitFailed, "the model could not be replaced in " + IniPath());
        if (!SaveUserModel(name, expr)) {
            return Fail(kExitFailed, "the model could not be stored in " + IniPath());
        }
        if (a.json) {
            TheRunReport().jsonPrinted = true;
            std::cout << "{\"saved\": {\"name\": " << JsonString(name)
                      << ", \"expression\": " << JsonString(expr)
                      << ", \"replaced\": " << (exists ? "true" : "false") << "}}\n";
        }
        return kExitOk;
    }
    if (verb == "delete" && p.size() == 2) {
        // The folder is tested before the lookup, so a mistyped settings path is reported as such
        // and not as an unknown model.
        if (int rc = SettingsFolderWritable(a)) return rc;
        // The separate lookup tells two failures apart: an unknown name is a usage error, while a
        // stored model that cannot be removed is a failed run.
        if (!FindUserModel(p[1])) {
            return Fail(kExitUsage, "no stored user model is called " + p[1]);
        }
        if (!DeleteUserModel(p[1])) {
            return Fail(kExitFailed, "the model could not be removed from " + IniPath());
        }
        if (a.json) {
            TheRunReport().jsonPrinted = true;
            std::cout << "{\"deleted\": {\"name\": " << JsonString(p[1]) << "}}\n";
        }
        return kExitOk;
    }
    // Reached with no verb, an unknown verb or the wrong number of words; the branches above all
    // return.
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
