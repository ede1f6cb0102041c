// Whether two paths name one file, so that no output ever replaces what is being read.
#pragma once

#include <string>

namespace velmora {

// True when both paths exist and name the same file (the same device and inode), through any
// symbolic or hard links and however the paths are spelt ("./a", "dir/../a").
bool IsSameFile(const std::string& a, const std::string& b);

// True when the folder that would hold path exists (the current one for a bare name), so that
// a file can be created there.
bool FolderExists(const std::string& path);

}  // namespace velmora
