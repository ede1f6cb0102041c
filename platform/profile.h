// The profile (INI) functions: sections "[name]" holding "key=value" lines, read and written in
// place with the old semantics. Section and key names compare without case; the order of lines,
// comments (";...") and unknown lines survive every write. A missing file, section or key reads as
// the default; a write creates what is missing. Every write replaces the whole file atomically
// (a temporary file beside it, checked writes and close, then rename), so a crash never leaves
// half a file. CR LF and LF read alike; LF is written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// The most bytes a profile file may hold. A larger file, or one that is no regular file (a
// folder, a device, a pipe), reads as empty and is never written over.
constexpr long long kMaxProfileBytes = 1 << 20;

// Why the file at path cannot serve as a profile file ("is a folder", "is larger than 1048576
// bytes", ...), or empty when it can; a missing file can.
std::string ProfileFileProblem(const std::string& path);

// A profile argument that may be null (std::nullopt), as the old calls allowed.
using ProfileText = std::optional<std::string>;

// The value of key in section, or def when the file, section or key is missing. Blanks around the
// value are dropped, and one pair of enclosing quotes ("..." or '...'). With size > 0 at most
// size - 1 characters are returned, as a buffer of that size held.
std::string GetPrivateProfileString(const std::string& section,
                                    const std::string& key,
                                    const std::string& def,
                                    const std::string& path,
                                    std::size_t size = 0);

// The value converted as an integer: blanks, an optional sign, then the leading decimal digits
// (none: 0; beyond the int range: saturated). A missing key gives def, a key with an empty value 0.
int GetPrivateProfileInt(const std::string& section,
                         const std::string& key,
                         int def,
                         const std::string& path);

// Writes key = value into section, creating the file (and its directory), the section or the key.
// A null value deletes the key, a null key deletes the whole section, all three null only flush
// (nothing is cached, so that succeeds at once). Returns false, leaving the file as it was, when
// the file cannot be replaced or a name or value would break the file's structure (line breaks,
// '=' in a key, ']' in a section name).
bool WritePrivateProfileString(const ProfileText& section,
                               const ProfileText& key,
                               const ProfileText& value,
                               const std::string& path);

// Several keys of one section written in one replacement of the file, as the same calls one by one
// would leave it (in this order; a null value deletes its key).
bool WritePrivateProfileStrings(const std::string& section,
                                const std::vector<std::pair<std::string, ProfileText>>& entries,
                                const std::string& path);

// Replaces the whole file with content: a new file beside it (with the old file's permissions),
// every write and the close checked, then renamed over it; the directory is created when missing.
// On failure the old file is left untouched and false returned.
bool ReplaceFileContents(const std::string& path, const std::string& content);

// Names of the sections in file order, and the keys of one section in file order.
std::vector<std::string> GetPrivateProfileSectionNames(const std::string& path);
std::vector<std::string> GetPrivateProfileKeys(const std::string& section, const std::string& path);

// The conversion of GetPrivateProfileInt on a text.
int ProfileTextToInt(std::string_view text);

}  // namespace velmora
