// velmora-cli usermodels: the library of user models in the settings file.
#include <iostream>
#include <string>

#include "cli/cli.h"
#include "files/settings.h"
#include "platform/paths.h"
#include "usermodel/parser.h"
#include "usermodel/usermod.h"

namespace velmora::cli {

namespace {

// list: one "name<TAB>expression" line per stored model, in key order.
// save NAME EXPR: the model name dialog's and the user-model dialog's checks, then stored.
// delete NAME: the first model of that name removed, later entries moving down one key.
int UserModels(const Args& a, HeadlessHost&) {
    const auto& p = a.positional;
    const std::string verb = p.empty() ? std::string() : p[0];
    if (verb == "list" && p.size() == 1) {
        for (const LibraryEntry& e : ReadUserModelLibrary())
            std::cout << e.name << "\t" << e.expression << "\n";
        return kExitOk;
    }
    if (verb == "save" && p.size() == 3) {
        const std::string& name = p[1];
        const std::string& expr = p[2];
        if (expr.size() > static_cast<std::size_t>(kMaxExpressionLength))
            return UsageError("the expression takes at most " + std::to_string(kMaxExpressionLength) +
                              " characters");
        if (name.empty() || CheckModelName(name) != 0 || CheckUserModelText(expr) != 0) return kExitUsage;
        if (!SaveUserModel(name, expr)) {
            return Fail(kExitFailed, "the model could not be stored in " + IniPath());
        }
        return kExitOk;
    }
    if (verb == "delete" && p.size() == 2) {
        if (!FindUserModel(p[1])) {
            return Fail(kExitUsage, "no stored user model is called " + p[1]);
        }
        if (!DeleteUserModel(p[1])) {
            return Fail(kExitFailed, "the model could not be removed from " + IniPath());
        }
        return kExitOk;
    }
    return UsageError("usermodels takes list, save NAME EXPR or delete NAME");
}

const CommandRegistration kUserModels(
    {"usermodels",
     95,
     "  usermodels list|save NAME EXPR|delete NAME\n"
     "                                       the library of user models in the "
     "settings file\n",
     {},
     UserModels});

}  // namespace

}  // namespace velmora::cli
