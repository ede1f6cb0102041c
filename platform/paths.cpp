#include "platform/paths.h"

#include <cstdlib>

namespace velmora {

std::string iniPath;

void BuildIniPath(const std::string& override) {
    if (!override.empty()) {
        iniPath = override;
        return;
    }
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

}  // namespace velmora
