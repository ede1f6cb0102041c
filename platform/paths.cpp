/*
 * Works out from the command line and the environment where the settings file and the iteration
 * history live, and creates missing folders. The settings path is one shared string: BuildIniPath
 * sets it anew at each call, while IniPath builds it only when it is still empty.
 */
#include "platform/paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace velmora {

std::string iniPath;

void BuildIniPath(const std::string& override) {
    if (!override.empty()) {
        iniPath = override;
        return;
    }
    // A variable that is set but empty counts as unset, here and in the fallbacks below.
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
        // As the last argument it yields an empty string, which BuildIniPath takes as no override.
        if (std::strcmp(argv[i], kOption) == 0) return i + 1 < argc ? argv[i + 1] : std::string();
        // With n = 10, "--settings=a.ini" yields "a.ini", while "--settingsX" is passed over.
        if (std::strncmp(argv[i], kOption, n) == 0 && argv[i][n] == '=') return argv[i] + n + 1;
    }
    return {};
}

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string DesktopHistoryPath() {
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && xdg[0] == '/')
        return std::string(xdg) + "/velmora/history.dmp";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/state/velmora/history.dmp";
    return {};
}

std::string MakeFolders(const std::string& dir) {
    // Each prefix ending before a slash, then dir itself; "/" and repeated slashes are skipped.
    for (std::size_t end = 1; end <= dir.size(); ++end) {
        // For "/a//b" this tries "/a" at end 2 and "/a//b" at end 5.
        if (end < dir.size() && dir[end] != '/') continue;
        if (dir[end - 1] == '/') continue;
        const std::string part = dir.substr(0, end);
        // Creating without checking first means a folder another process makes meanwhile ends as
        // EEXIST and is accepted.
        if (::mkdir(part.c_str(), 0700) == 0) continue;
        const int err = errno;
        struct stat st {};
        if (err == EEXIST) {
            // A folder, or a link to one; a file or a link to nothing is no folder.
            if (::stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
            return part + " is not a folder";
        }
        return part + ": " + std::strerror(err);
    }
    return {};
}

}  // namespace velmora
