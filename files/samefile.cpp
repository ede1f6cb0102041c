/*
 * Both answers come from the file system, not from comparing path texts, and a failed lookup
 * counts as no.
 */
#include "files/samefile.h"

#include <sys/stat.h>

#include <filesystem>

namespace velmora {

bool IsSameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool FolderExists(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(path).parent_path();
    std::error_code ec;
    // A bare name such as "a.txt" has an empty parent path.
    return fs::is_directory(folder.empty() ? fs::path(".") : folder, ec);
}

}  // namespace velmora
