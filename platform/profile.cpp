#include "platform/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <thread>

#include "platform/replacefile.h"

namespace velmora {

namespace {

namespace fs = std::filesystem;

// '\n' is absent because the text is already split there.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

// The result is a view into s, so the caller must keep the text behind s alive.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char Fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Names compare without case; only ASCII letters fold, other bytes compare as they are.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

enum class Kind { Other, Section, Key };

// The views point into the text given to Classify and must not be used after that line is changed
// or erased.
struct Line {
    Kind kind = Kind::Other;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // key value, trimmed (quotes still on)
    std::size_t equals = 0;  // position of '=' in a key line
};

// [name]   key=value   ;comment   anything else is kept but means nothing.
Line Classify(std::string_view text) {
    Line l;
    const std::string_view t = Trim(text);
    // A ';' marks a comment only at the start of a line: in "a=1 ;x" the value is "1 ;x".
    if (t.empty() || t.front() == ';') return l;
    if (t.front() == '[') {
        std::string_view name = t.substr(1);
        // Text after the ']' is ignored, and without a ']' the name runs to the end of the line.
        if (auto close = name.find(']'); close != std::string_view::npos) name = name.substr(0, close);
        l.kind = Kind::Section;
        l.name = Trim(name);
        return l;
    }
    // The search uses the untrimmed text so that equals is an index into the stored line, which
    // Apply needs when it replaces a value.
    const auto eq = text.find('=');
    if (eq == std::string_view::npos) return l;
    l.kind = Kind::Key;
    l.name = Trim(text.substr(0, eq));
    l.value = Trim(text.substr(eq + 1));
    l.equals = eq;
    return l;
}

// One matching pair is removed, and blanks inside it survive because trimming came first. A single
// quote mark alone stays, hence the size test.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// The lines are held without their line ends.
struct IniFile {
    std::vector<std::string> lines;
    bool refused = false;  // no regular file, or too large: read as empty and never written over
};

// The file's text, or false when it is no regular file or larger than kMaxProfileBytes (a missing
// file is an empty one). A FIFO or a device never blocks the open or the read.
bool ReadProfileText(const std::string& path, std::string& text, std::string* why) {
    text.clear();
    // O_NONBLOCK lets the open of a FIFO without a writer return at once, and O_NOCTTY keeps a
    // terminal from becoming the controlling one. The type is then checked on the open descriptor,
    // so the file checked is the file read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return true;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok && why) *why = S_ISDIR(st.st_mode) ? "is a folder" : "is a device or a pipe, not a settings file";
    if (ok && st.st_size > kMaxProfileBytes) {
        ok = false;
        if (why) *why = "is larger than " + std::to_string(kMaxProfileBytes) + " bytes";
    }
    // Read to the limit and one byte beyond, so a file that grows meanwhile is caught too.
    char buf[1 << 14];
    while (ok) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        // A read interrupted by a signal is tried again, not taken for the end of the file.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buf, static_cast<std::size_t>(got));
        if (text.size() > static_cast<std::size_t>(kMaxProfileBytes)) {
            ok = false;
            if (why) *why = "is larger than " + std::to_string(kMaxProfileBytes) + " bytes";
        }
    }
    ::close(fd);
    // A refused file must not hand back the part read before the limit was passed.
    if (!ok) text.clear();
    return ok;
}

IniFile Parse(const std::string& text) {
    IniFile f;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::size_t len = end - start;
        if (len > 0 && text[start + len - 1] == '\r') --len;
        f.lines.emplace_back(text, start, len);
        start = end + 1;
    }
    return f;
}

// The file a ProfileHold serves from memory, as it was read when the hold began.
struct HeldFile {
    std::string path;
    IniFile file;
    int depth = 0;
};
HeldFile& TheHeldFile() {
    static HeldFile held;
    return held;
}

IniFile Read(const std::string& path);

IniFile Load(const std::string& path) {
    const HeldFile& held = TheHeldFile();
    if (held.depth > 0 && held.path == path) return held.file;
    return Read(path);
}

IniFile Read(const std::string& path) {
    std::string text;
    if (!ReadProfileText(path, text, nullptr)) {
        IniFile f;
        f.refused = true;
        return f;
    }
    return Parse(text);
}

// Index of the first header of section, or npos; end of that section in *end.
std::size_t FindSection(const IniFile& f, std::string_view section, std::size_t from, std::size_t* end) {
    for (std::size_t i = from; i < f.lines.size(); ++i) {
        const Line l = Classify(f.lines[i]);
        if (l.kind != Kind::Section || !SameName(l.name, section)) continue;
        // The end is the index of the next header of whatever name, or the number of lines. *end
        // is left alone when the section is not found.
        std::size_t j = i + 1;
        while (j < f.lines.size() && Classify(f.lines[j]).kind != Kind::Section) ++j;
        if (end) *end = j;
        return i;
    }
    return std::string::npos;
}

// Searches from begin up to but not including end. The first copy of a repeated key wins.
std::size_t FindKey(const IniFile& f, std::size_t begin, std::size_t end, std::string_view key) {
    for (std::size_t i = begin; i < end; ++i) {
        const Line l = Classify(f.lines[i]);
        if (l.kind == Kind::Key && SameName(l.name, key)) return i;
    }
    return std::string::npos;
}

// A missing key gives nullopt, but "key=" gives an empty string, so the caller's default does not
// replace a value left empty on purpose or not. Only the first section of the name is searched.
std::optional<std::string> Lookup(const std::string& section,
                                  const std::string& key,
                                  const std::string& path) {
    const IniFile f = Load(path);
    std::size_t end = 0;
    const std::size_t s = FindSection(f, Trim(section), 0, &end);
    if (s == std::string::npos) return std::nullopt;
    const std::size_t k = FindKey(f, s + 1, end, Trim(key));
    if (k == std::string::npos) return std::nullopt;
    // The value is copied because the view points into f, which ends with this call.
    return std::string(Unquote(Classify(f.lines[k]).value));
}

}  // namespace

// ---- the lock ----

namespace {

std::string& WriteError() {
    thread_local std::string error;
    return error;
}

// VELMORA_LOCK_WAIT_MS sets the wait for a batch engine's or a test's needs.
int InitialLockWait() {
    const char* env = std::getenv("VELMORA_LOCK_WAIT_MS");
    if (!env || !*env) return 10000;
    const int v = ProfileTextToInt(env);
    return v < 0 ? 0 : v;
}

int lockWaitMs = InitialLockWait();

ProfileFlockCall flockCall = ::flock;

std::string FormatSeconds(int ms) {
    std::string t = std::to_string(ms / 1000);
    if (ms % 1000) t += "." + std::to_string(ms % 1000 + 1000).substr(1);
    while (t.back() == '0' && t.find('.') != std::string::npos) t.pop_back();
    return t;
}

// The locks this process holds: one flock per lock file, counted by the scopes that share it. The
// mutex keeps the threads of the process from meeting inside one read-modify-write; a thread may
// nest scopes on the paths it holds.
struct HeldLock {
    std::string path;  // the lock file
    int fd = -1;       // -1: held without flock (warned)
    int depth = 0;
};

std::recursive_timed_mutex& ProcessMutex() {
    static std::recursive_timed_mutex m;
    return m;
}

std::vector<HeldLock>& Held() {
    static std::vector<HeldLock> held;
    return held;
}

std::mutex warningsMutex;
std::vector<std::string> pendingWarnings;

void Warn(const std::string& w) {
    std::lock_guard<std::mutex> g(warningsMutex);
    for (const std::string& seen : pendingWarnings)
        if (seen == w) return;
    pendingWarnings.push_back(w);
}

}  // namespace

std::string ProfileLockPath(const std::string& path) {
    // Beside the file a link names, as that is the file replaced: every name of it shares one lock.
    std::error_code ec;
    if (fs::is_symlink(path, ec)) {
        const fs::path real = fs::weakly_canonical(path, ec);
        if (!ec) return real.string() + ".lock";
    }
    return path + ".lock";
}

int ProfileLockWait() {
    return lockWaitMs;
}

void SetProfileFlockCall(ProfileFlockCall call) {
    flockCall = call ? call : ::flock;
}

void SetProfileLockWait(int milliseconds) {
    lockWaitMs = milliseconds < 0 ? 0 : milliseconds;
}

std::vector<std::string> TakeProfileLockWarnings() {
    std::lock_guard<std::mutex> g(warningsMutex);
    std::vector<std::string> w;
    w.swap(pendingWarnings);
    return w;
}

ProfileLock::ProfileLock(const std::string& path) : path_(ProfileLockPath(path)) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(lockWaitMs);
    if (!ProcessMutex().try_lock_until(deadline)) {
        error_ = "is being written by another thread of this program";
        WriteError() = error_;
        return;
    }
    counted_ = true;
    for (HeldLock& h : Held())
        if (h.path == path_) {
            ++h.depth;
            held_ = true;
            return;
        }
    HeldLock h{path_, -1, 1};
    // A settings file that does not exist yet may lack its folder too: the write creates it.
    std::error_code ec;
    const fs::path target(path);
    if (target.has_parent_path() && !fs::exists(target.parent_path(), ec))
        fs::create_directories(target.parent_path(), ec);
    // The holder removes the lock file as it lets go, so no stray file stays beside the settings;
    // a waiter that got the lock on a file already removed (or replaced) starts again.
    while (h.fd < 0 && warning_.empty()) {
        const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0) {
            warning_ = "the lock file " + path_ + " cannot be created (" + std::strerror(errno) +
                       "): the settings file is written without a lock";
            break;
        }
        int e = 0;
        while (flockCall(fd, LOCK_EX | LOCK_NB) != 0) {
            e = errno;
            if (e == EINTR) continue;
            if (e != EWOULDBLOCK || Clock::now() >= deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            e = 0;
        }
        if (e == 0) {
            struct stat mine {
            }, named{};
            if (::fstat(fd, &mine) == 0 && ::stat(path_.c_str(), &named) == 0 &&
                mine.st_dev == named.st_dev && mine.st_ino == named.st_ino) {
                h.fd = fd;
                break;
            }
            ::close(fd);
            continue;
        }
        ::close(fd);
        if (e != EWOULDBLOCK) {
            // No flock on this file system (ENOLCK, EOPNOTSUPP, ...): written unlocked, as before.
            ::unlink(path_.c_str());
            warning_ = "the file system of " + path_ + " takes no locks (" + std::strerror(e) +
                       "): the settings file is written without a lock";
            break;
        }
        error_ = "is locked by another program (" + path_ + ") for longer than " + FormatSeconds(lockWaitMs) +
                 " s: nothing was written";
        ProcessMutex().unlock();
        counted_ = false;
        WriteError() = error_;
        return;
    }
    if (!warning_.empty()) Warn(warning_);
    Held().push_back(h);
    held_ = true;
}

ProfileLock::~ProfileLock() {
    if (!counted_) return;
    auto& held = Held();
    for (auto it = held.begin(); it != held.end(); ++it) {
        if (it->path != path_) continue;
        if (--it->depth == 0) {
            if (it->fd >= 0) {
                ::unlink(it->path.c_str());
                ::close(it->fd);  // closing the last descriptor releases the flock
            }
            held.erase(it);
        }
        break;
    }
    ProcessMutex().unlock();
}

const std::string& ProfileWriteError() {
    return WriteError();
}

namespace {

// Why text cannot stand in a settings file: a NUL byte, or bytes that are not UTF-8 (no overlong
// forms, no surrogates); empty when it can.
std::string TextProblem(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return "holds a NUL byte: it is no settings file";
    // UTF-8: every lead byte followed by its continuation bytes, no overlong forms, no surrogates.
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t line = 1;
    for (std::size_t i = 0; i < n;) {
        const unsigned c = p[i];
        if (c == '\n') ++line;
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        unsigned min = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            min = 0x10000;
        }
        bool ok = len > 0 && i + len <= n;
        unsigned cp = ok ? (c & (0x7F >> len)) : 0;
        for (std::size_t k = 1; ok && k < len; ++k) {
            ok = (p[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        ok = ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!ok) return "is not UTF-8 text (line " + std::to_string(line) + "): it is no settings file";
        i += len;
    }
    return {};
}

}  // namespace

std::string IniTextProblem(std::string_view text) {
    if (std::string why = TextProblem(text); !why.empty()) return why;
    // Before the first section: only blank lines and comments (a UTF-8 byte-order mark first).
    std::string_view rest = text;
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
    std::size_t line = 1;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view t = Trim(rest.substr(0, end));
        if (!t.empty() && t.front() == '[') break;
        if (!t.empty() && t.front() != ';')
            return "holds text before its first [section] (line " + std::to_string(line) +
                   "): it is no settings file";
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
        ++line;
    }
    return {};
}

ProfileHold::ProfileHold(const std::string& path) {
    HeldFile& held = TheHeldFile();
    if (held.depth > 0 && held.path != path) return;
    if (held.depth++ == 0) {
        held.path = path;
        held.file = Read(path);
    }
    holds_ = true;
}

ProfileHold::~ProfileHold() {
    HeldFile& held = TheHeldFile();
    if (holds_ && held.depth > 0) --held.depth;
}

// A missing file is no problem and gives an empty string. Otherwise the text is a phrase without a
// subject, such as "is a folder".
std::string ProfileFileProblem(const std::string& path) {
    std::string text, why;
    return ReadProfileText(path, text, &why) ? std::string() : why;
}

bool ReplaceFileContents(const std::string& path, const std::string& content) {
    // A settings file that does not exist yet may lack its directory too.
    std::error_code ec;
    const fs::path target(path);
    // A bare file name has no parent path and needs no directory. A failure to create one goes
    // into ec and is not reported from here; the result is that of WriteReplacing.
    if (!fs::exists(target, ec) && target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    return WriteReplacing(path, [&content](std::FILE* f) {
        // A short write returns false to WriteReplacing.
        return std::fwrite(content.data(), 1, content.size(), f) == content.size();
    });
}

namespace {

bool Save(const IniFile& f, const std::string& path) {
    // A write ends the hold on the file: later reads see what was written.
    if (TheHeldFile().path == path) TheHeldFile().depth = 0;
    std::string content;
    for (const auto& l : f.lines) {
        content += l;
        content += '\n';
    }
    return ReplaceFileContents(path, content);
}

// Only LF ends a line when the file is read; a CR inside a line is kept as it stands and a CR
// at either end is trimmed like a blank. So a name or value read from the file, bare CRs and all,
// can always be written back: refusing them would leave a hand-edited library that no save could
// change.
bool HasLineBreak(std::string_view s) {
    return s.find('\n') != std::string_view::npos;
}

}  // namespace

std::string GetPrivateProfileString(const std::string& section,
                                    const std::string& key,
                                    const std::string& def,
                                    const std::string& path,
                                    std::size_t size) {
    std::string v;
    if (auto found = Lookup(section, key, path))
        v = std::move(*found);
    else
        v = std::string(Trim(def));
    // size counts a terminator, as for a C buffer: size 4 cuts "hello" to "hel", and 0 means no
    // limit. The default is trimmed like a stored value but keeps its quotes.
    if (size > 0 && v.size() > size - 1) v.resize(size - 1);
    return v;
}

// Reading stops at the first character that is no digit, so "12abc" gives 12 and "abc" gives 0.
int ProfileTextToInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // The cap is one above INT_MAX so that a large negative number can still reach INT_MIN; a
        // positive one is brought down to INT_MAX after the sign is applied.
        if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    return static_cast<int>(v);
}

int GetPrivateProfileInt(const std::string& section,
                         const std::string& key,
                         int def,
                         const std::string& path) {
    auto found = Lookup(section, key, path);
    // The default is for a missing key only. A key whose text is no number gives 0.
    return found ? ProfileTextToInt(*found) : def;
}

namespace {

// A ']' would end the name early when the header is read back. An empty name is allowed.
bool ValidSection(std::string_view sec) {
    return !HasLineBreak(sec) && sec.find(']') == std::string_view::npos;
}

// Expects a trimmed key. A leading '[' or ';' would read back as a header or a comment, and an '='
// would cut the key short.
bool ValidKey(std::string_view k) {
    return !k.empty() && !HasLineBreak(k) && k.find('=') == std::string_view::npos && k.front() != '[' &&
           k.front() != ';';
}

// Applies one write to the lines in memory; true when they changed.
bool Apply(IniFile& f, std::string_view sec, const ProfileText& key, const ProfileText& value) {
    std::size_t end = 0;
    std::size_t s = FindSection(f, sec, 0, &end);
    bool changed = false;
    if (!key) {  // delete every section of that name
        while (s != std::string::npos) {
            // The header goes together with everything up to the next header, comments included.
            f.lines.erase(f.lines.begin() + static_cast<std::ptrdiff_t>(s),
                          f.lines.begin() + static_cast<std::ptrdiff_t>(end));
            changed = true;
            // After the erase the following line sits at index s, so the search goes on from
            // there.
            s = FindSection(f, sec, s, &end);
        }
        return changed;
    }
    const std::string_view k = Trim(*key);
    if (!value) {  // delete the key, every copy of it in the section
        if (s == std::string::npos) return false;
        // Only the first section of the name is edited. Each erase moves the next line to i and
        // shortens the section by one, so i stays and end must drop.
        for (std::size_t i = FindKey(f, s + 1, end, k); i != std::string::npos; i = FindKey(f, i, end, k)) {
            f.lines.erase(f.lines.begin() + static_cast<std::ptrdiff_t>(i));
            --end;
            changed = true;
        }
        return changed;
    }
    // The value is written as given, but reading trims it, so outer blanks come back only if the
    // value is in quotes.
    std::string entry = std::string(k) + "=" + *value;
    if (s == std::string::npos) {
        // A blank line sets the new section off, unless the file is empty or already ends with
        // one.
        if (!f.lines.empty() && !Trim(f.lines.back()).empty()) f.lines.emplace_back();
        f.lines.push_back("[" + std::string(sec) + "]");
        f.lines.push_back(std::move(entry));
        return true;
    }
    if (const std::size_t i = FindKey(f, s + 1, end, k); i != std::string::npos) {
        // Keep the line's own spelling of the key and its blanks around '='; replace the value.
        const std::string& line = f.lines[i];
        // For "Key = 5" and the value 7, '=' is at 4 and the value starts at 6, so the line
        // becomes "Key = 7".
        std::size_t at = Classify(line).equals + 1;
        while (at < line.size() && IsBlank(line[at])) ++at;
        std::string replaced = line.substr(0, at) + *value;
        // An identical line reports no change, which spares the caller a rewrite of the file.
        if (replaced == f.lines[i]) return false;
        f.lines[i] = std::move(replaced);
        return true;
    }
    // A new key goes after the section's last key, before the blank or comment lines that follow it.
    std::size_t at = s + 1;
    for (std::size_t i = s + 1; i < end; ++i)
        if (Classify(f.lines[i]).kind == Kind::Key) at = i + 1;
    // In a section without keys, at is still s + 1, so the entry goes right below the header.
    f.lines.insert(f.lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
    return true;
}

}  // namespace

namespace {

// One read-modify-write under the lock: the file read again, refused when it holds no INI text,
// changed by apply (true when it changed something) and replaced whole.
template <class Apply>
bool Modify(const std::string& path, Apply apply) {
    std::string& why = WriteError();
    ProfileLock lock(path);
    if (!lock.held()) {
        why = lock.error();
        return false;
    }
    std::string text;
    if (!ReadProfileText(path, text, &why)) return false;
    // A file that exists but cannot be read would otherwise be replaced by the new keys alone.
    if (text.empty() && ::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), R_OK) != 0) {
        why = "cannot be read";
        return false;
    }
    if (why = IniTextProblem(text); !why.empty()) return false;
    IniFile f = Parse(text);
    if (!apply(f)) return true;
    errno = 0;
    if (Save(f, path)) return true;
    why = std::string("cannot be replaced") + (errno ? std::string(" (") + std::strerror(errno) + ")" : "");
    return false;
}

}  // namespace

bool WritePrivateProfileString(const ProfileText& section,
                               const ProfileText& key,
                               const ProfileText& value,
                               const std::string& path) {
    // All null: flush; nothing is cached, so the file is up to date, and the last write's reason stays.
    if (!section) return !key && !value;
    WriteError().clear();
    const std::string_view sec = Trim(*section);
    if (!ValidSection(sec) || (key && !ValidKey(Trim(*key))) || (value && HasLineBreak(*value))) {
        WriteError() = "cannot hold a name or value with a line break, '=' in a key or ']' in a section";
        return false;
    }
    // Nothing is written that would make the file one this routine refuses to change again.
    for (const ProfileText& t : {section, key, value}) {
        if (t && !TextProblem(*t).empty()) {
            WriteError() = "cannot hold a name or value with a NUL byte or bytes that are not UTF-8";
            return false;
        }
    }
    return Modify(path, [&](IniFile& f) { return Apply(f, sec, key, value); });
}

bool WritePrivateProfileStrings(const std::string& section,
                                const std::vector<std::pair<std::string, ProfileText>>& entries,
                                const std::string& path) {
    WriteError().clear();
    const std::string_view sec = Trim(section);
    bool valid = ValidSection(sec) && TextProblem(sec).empty();
    for (const auto& [key, value] : entries)
        valid = valid && ValidKey(Trim(key)) && !(value && HasLineBreak(*value)) &&
                TextProblem(key).empty() && !(value && !TextProblem(*value).empty());
    if (!valid) {
        WriteError() = "cannot hold a name or value with a line break, '=' in a key or ']' in a section";
        return false;
    }
    return Modify(path, [&](IniFile& f) {
        bool changed = false;
        for (const auto& [key, value] : entries) changed |= Apply(f, sec, key, value);
        return changed;
    });
}

std::vector<std::string> GetPrivateProfileSectionNames(const std::string& path) {
    std::vector<std::string> names;
    // The loop's reference to lines keeps the temporary IniFile alive until the loop ends. The
    // names are views into it and are copied; a repeated section is listed each time.
    for (const auto& text : Load(path).lines)
        if (const Line l = Classify(text); l.kind == Kind::Section) names.emplace_back(l.name);
    return names;
}

std::vector<std::string> GetPrivateProfileKeys(const std::string& section, const std::string& path) {
    std::vector<std::string> keys;
    const IniFile f = Load(path);
    std::size_t end = 0;
    const std::size_t s = FindSection(f, Trim(section), 0, &end);
    if (s == std::string::npos) return keys;
    // Only the first section of the name is listed, and a repeated key appears as often as it
    // occurs.
    for (std::size_t i = s + 1; i < end; ++i)
        if (const Line l = Classify(f.lines[i]); l.kind == Kind::Key) keys.emplace_back(l.name);
    return keys;
}

}  // namespace velmora
