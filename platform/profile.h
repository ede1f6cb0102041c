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

// While a hold on path lives, every read of path is served from memory, as the file was when
// the hold began (a run that reads the same settings many times, such as a batch of fits, reads
// the file once); a write of path through these functions ends the hold. One file at a time;
// holds nest. Not for threads that read settings while another writes them.
class ProfileHold {
  public:
    explicit ProfileHold(const std::string& path);
    ~ProfileHold();
    ProfileHold(const ProfileHold&) = delete;
    ProfileHold& operator=(const ProfileHold&) = delete;

  private:
    bool holds_ = false;
};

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
// (nothing is cached, so that succeeds at once). The write holds the file's ProfileLock and reads
// the file under it. Returns false, leaving the file as it was, when the file cannot be replaced,
// its lock is not obtained, it holds no INI text (IniTextProblem) or a name or value would break
// the file's structure (line breaks, '=' in a key, ']' in a section name); ProfileWriteError()
// then says why.

bool WritePrivateProfileString(const ProfileText& section,
                               const ProfileText& key,
                               const ProfileText& value,
                               const std::string& path);

// Several keys of one section written in one replacement of the file, as the same calls one by one
// would leave it (in this order; a null value deletes its key).
bool WritePrivateProfileStrings(const std::string& section,
                                const std::vector<std::pair<std::string, ProfileText>>& entries,
                                const std::string& path);

// Why the last write of this thread left the file as it was ("is locked by another program",
// "holds a NUL byte", ...), or empty after a write that succeeded (a flush is no write).
const std::string& ProfileWriteError();

// Why text is no INI text that a write may replace, or empty when it is: a NUL byte, bytes that
// are not UTF-8, or a line before the first "[section]" that is neither blank nor a ";" comment
// (a data file named as the settings file). An empty text is a settings file yet to be filled.
std::string IniTextProblem(std::string_view text);

// The advisory lock of a read-modify-write of the settings file at path: flock on "path.lock"
// beside it (the file itself is replaced by a rename, so a lock on its inode would not hold
// across a write). Every write of the profile functions takes it; a caller that reads before it
// writes (the user-model library) takes it around both, and the writes inside share it: scopes
// nest within a process. The wait for another process is bounded (ProfileLockWait); a lock that
// a crashed process held is free, as flock locks end with their process. Where locks cannot be
// had (a file system without flock, a folder where the lock file cannot be made) the write goes
// on unlocked and warning() says so.
class ProfileLock {
  public:
    explicit ProfileLock(const std::string& path);
    ~ProfileLock();
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

    // False when another process held the lock for the whole wait: the caller must not write.
    bool held() const { return held_; }
    // Why the lock was not obtained, for the caller's message.
    const std::string& error() const { return error_; }
    // Not empty when the write goes on without a lock, and why.
    const std::string& warning() const { return warning_; }

  private:
    std::string path_;
    bool held_ = false;
    bool counted_ = false;
    std::string error_, warning_;
};

// The longest wait for another process's lock, in milliseconds: 10 000, or VELMORA_LOCK_WAIT_MS.
int ProfileLockWait();
void SetProfileLockWait(int milliseconds);

// The call that takes a lock file's lock: flock, or one a test puts in that fails as a file system
// without locks does (nullptr: flock again).
using ProfileFlockCall = int (*)(int fd, int operation);
void SetProfileFlockCall(ProfileFlockCall call);

// The lock file of the settings file at path.
std::string ProfileLockPath(const std::string& path);

// The warnings of writes that went on without a lock since the last call, once each; a shell
// shows them.
std::vector<std::string> TakeProfileLockWarnings();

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
