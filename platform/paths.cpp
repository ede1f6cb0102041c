/*
 * Chooses the path of the settings file, finds the command-line option that names one, and cuts
 * the directory out of a path. BuildIniPath leaves its choice in the global iniPath, and IniPath
 * calls it on first use when that is still empty.
 */
#include "platform/paths.h"

#include <cstdlib>
#include <cstring>

namespace velmora {

std::string iniPath;

void BuildIniPath(const std::string& override) {
    if (!override.empty()) {
        iniPath = override;
        return;
    }
    // A variable set to an empty string counts as unset, here and for the two below.
    if (const char* env = std::getenv("VELMORA_INI"); env && *env) {
        iniPath = env;
        return;
    }
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        base = ".";
    iniPath = base + "/velmora/VELMORA.INI";
}

const std::string& IniPath() {
    if (iniPath.empty()) BuildIniPath();
    return iniPath;
}

std::string SettingsArgument(int argc, const char* const* argv) {
    static constexpr char kOption[] = "--settings";
    constexpr std::size_t n = sizeof kOption - 1;
    for (int i = 1; i < argc; ++i) {
        // As the last argument, without a file after it, the option gives the same empty result as
        // no option.
        if (std::strcmp(argv[i], kOption) == 0) return i + 1 < argc ? argv[i + 1] : std::string();
        if (std::strncmp(argv[i], kOption, n) == 0 && argv[i][n] == '=') return argv[i] + n + 1;
    }
    return {};
}

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // The root keeps its slash: "/a" gives "/", while "/a/b" gives "/a".
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace velmora
