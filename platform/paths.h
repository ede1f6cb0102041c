// Where the program's files live.
#pragma once

#include <string>

namespace velmora {

// Full path of the settings file: --settings FILE, else $VELMORA_INI, else
// $XDG_CONFIG_HOME/velmora/VELMORA.INI (default ~/.config/velmora/VELMORA.INI).
extern std::string iniPath;

// Builds iniPath; a non-empty override (--settings) wins.
void BuildIniPath(const std::string& override = {});

}  // namespace velmora
