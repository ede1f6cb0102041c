// Where the program's files live.
#pragma once

#include <string>

namespace velmora {

// Full path of the settings file: --settings FILE, else $VELMORA_INI, else
// $XDG_CONFIG_HOME/velmora/VELMORA.INI (default ~/.config/velmora/VELMORA.INI). Empty until built;
// ResetGlobals empties it, so a shell calls BuildIniPath after ResetGlobals.
extern std::string iniPath;

// Builds iniPath; a non-empty override (--settings) wins.
void BuildIniPath(const std::string& override = {});

// iniPath, built from the environment first when it is still empty. Every settings call uses it.
const std::string& IniPath();

// The value of "--settings FILE" or "--settings=FILE" among the arguments, else empty.
std::string SettingsArgument(int argc, const char* const* argv);

// The directory part of a path ("." for a bare file name).
std::string DirectoryOf(const std::string& path);

// Where the desktop program keeps the iteration history: $XDG_STATE_HOME/velmora/history.dmp,
// else ~/.local/state/velmora/history.dmp (an XDG_STATE_HOME that is not an absolute path is
// ignored); empty when neither is set, since nothing goes into the start folder.
std::string DesktopHistoryPath();

// Makes the folder dir and the missing folders above it (mode 0700, as the state folders want).
// Empty when dir is a folder afterwards, else why not ("/x/state is not a folder",
// "/x/state/velmora: Permission denied").
std::string MakeFolders(const std::string& dir);

}  // namespace velmora
