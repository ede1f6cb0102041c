// The profile functions: old read and write semantics, file kept as written by hand, atomic replace.
#include "platform/profile.h"
#include "platform/numbertext.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <limits>

#include "support/fixture.h"

namespace velmora {
namespace {

using test::ReadTextFile;
using test::WriteTextFile;
namespace fs = std::filesystem;

// This is a relative name, so it resolves against the current directory. Several tests need it
// absent when they start: CreatesFileSectionAndKeyInOrder compares the whole file it creates, and
// create_symlink throws when the name is taken.
const char kIni[] = "test.ini";

// The default "DEF" is a visible marker, so a missing key can be told from a key that is present
// with an empty value.
std::string Get(const std::string& section, const std::string& key, const std::string& def = "DEF") {
    return GetPrivateProfileString(section, key, def, kIni);
}

TEST(ProfileRead, MissingFileSectionOrKeyReadsTheDefault) {
    EXPECT_EQ(Get("A", "k"), "DEF");
    EXPECT_EQ(GetPrivateProfileInt("A", "k", 42, kIni), 42);
    WriteTextFile(kIni, "[A]\nk=1\n");
    EXPECT_EQ(Get("B", "k"), "DEF");
    EXPECT_EQ(Get("A", "other"), "DEF");
    EXPECT_EQ(GetPrivateProfileInt("A", "other", -5, kIni), -5);
    // The default loses its trailing blanks and is cut to the buffer like a value.
    EXPECT_EQ(GetPrivateProfileString("A", "none", "abc  ", kIni), "abc");
    // A size of 10 yields 9 characters, one place being kept as for a terminating NUL:
    // "123456789012" comes back as "123456789".
    EXPECT_EQ(GetPrivateProfileString("A", "none", "123456789012", kIni, 10), "123456789");
}

TEST(ProfileRead, NamesCompareWithoutCaseAndLinesReadAsWrittenByHand) {
    // The text mixes blanks around brackets, names and values, a key before any section, a line
    // without '=', a repeated key and a repeated section, so each reading rule below has a line
    // that would expose its loss.
    WriteTextFile(kIni,
                  "; comment = not a key\r\n"
                  "orphan=before any section\r\n"
                  "  [ Plot Attributes ]  \r\n"
                  "  LogX = 21  \r\n"
                  "quoted=\"  padded  \"\r\n"
                  "single='x'\r\n"
                  "noequals line\r\n"
                  "logx=99\r\n"
                  "empty=\r\n"
                  "[plot attributes]\r\n"
                  "Second=seen only in the first section\r\n");
    EXPECT_EQ(Get("PLOT ATTRIBUTES", "logx"), "21");  // first copy of a key wins
    EXPECT_EQ(GetPrivateProfileInt("plot attributes", "LOGX", 0, kIni), 21);
    // One outer pair of quotes is removed and the blanks inside stay, whereas the unquoted LogX
    // value above loses its blanks on both sides.
    EXPECT_EQ(Get("Plot Attributes", "quoted"), "  padded  ");
    EXPECT_EQ(Get("Plot Attributes", "single"), "x");
    EXPECT_EQ(Get("Plot Attributes", "empty"), "");
    EXPECT_EQ(Get("Plot Attributes", "noequals line"), "DEF");
    EXPECT_EQ(Get("Plot Attributes", "Second"), "DEF");  // the first section of a name is the one read
    EXPECT_EQ(Get("Plot Attributes", "orphan"), "DEF");
    EXPECT_EQ(Get("; comment", "not a key"), "DEF");
    // Unlike a read, the listing keeps the repeated key: LogX and logx both appear, in file order
    // and spelling. The line without '=' is left out, and so is Second, which stands in the later
    // section of the same name.
    EXPECT_EQ(GetPrivateProfileKeys("plot attributes", kIni),
              (std::vector<std::string>{"LogX", "quoted", "single", "logx", "empty"}));
    // Section names are listed as they stand, without merging those that differ in case only.
    EXPECT_EQ(GetPrivateProfileSectionNames(kIni),
              (std::vector<std::string>{"Plot Attributes", "plot attributes"}));
}

TEST(ProfileRead, IntegerConversionTakesTheLeadingDigits) {
    struct Case {
        const char* text;
        int value;
    };
    // Conversion stops at the first character that cannot continue a decimal integer, so "3.9"
    // gives 3 and "0x1F" gives 0, the x ending it after the zero. Numbers out of range stick at
    // INT_MAX or INT_MIN instead of wrapping.
    const Case cases[] = {
        {"12", 12},
        {"12abc", 12},
        {"  -7", -7},
        {"+3", 3},
        {"3.9", 3},
        {"abc", 0},
        {"-", 0},
        {"0x1F", 0},
        {"99999999999999999999", INT_MAX},
        {"-99999999999999999999", INT_MIN},
    };
    // Each case becomes a key named by its index, k0 to k9, so one file serves the whole table.
    std::string file = "[S]\n";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        file += "k" + std::to_string(i) + "=" + cases[i].text + "\n";
    file += "empty=\n";
    WriteTextFile(kIni, file);
    // The default 77 is no case's expected value, so a conversion that wrongly fell back to the
    // default would show.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(GetPrivateProfileInt("S", "k" + std::to_string(i), 77, kIni), cases[i].value)
            << cases[i].text;
    // A key that is there with nothing after '=' reads 0, not the default.
    EXPECT_EQ(GetPrivateProfileInt("S", "empty", 77, kIni), 0);
}

TEST(ProfileWrite, CreatesFileSectionAndKeyInOrder) {
    ASSERT_TRUE(WritePrivateProfileString("Window", "Left", "10", kIni));
    ASSERT_TRUE(WritePrivateProfileString("Window", "Top", "20", kIni));
    ASSERT_TRUE(WritePrivateProfileString("User Models", "Number", "0", kIni));
    // Keys follow the order of the writes, and a section added to a file that already has text is
    // set off by one blank line.
    EXPECT_EQ(ReadTextFile(kIni), "[Window]\nLeft=10\nTop=20\n\n[User Models]\nNumber=0\n");
    // A missing directory is made with the file.
    ASSERT_TRUE(WritePrivateProfileString("A", "k", "v", "new/dir/x.ini"));
    EXPECT_EQ(ReadTextFile("new/dir/x.ini"), "[A]\nk=v\n");
}

TEST(ProfileWrite, KeepsCommentsOrderAndSpellingOfAHandEditedFile) {
    WriteTextFile(kIni,
                  "; my settings\r\n"
                  "[plot attributes]\r\n"
                  "; keep me\r\n"
                  "  logy = 24\r\n"
                  "LOGX=20\r\n"
                  "\r\n"
                  "; about the next section\r\n"
                  "[Other]\r\n"
                  "a=1");  // no newline at the end
    ASSERT_TRUE(WritePrivateProfileString("Plot Attributes", "LogX", "21", kIni));
    // The new key goes directly after the last key of its section, ahead of the blank line and the
    // comment. Appended just before [Other] instead, it would split that comment from the section
    // it describes.
    ASSERT_TRUE(WritePrivateProfileString("Plot Attributes", "Granularity", "4", kIni));
    ASSERT_TRUE(WritePrivateProfileString("other", "A", "2", kIni));
    // A replaced key keeps the file's spelling (LOGX and a, not the caller's LogX and A), and
    // untouched lines keep their indent and inner blanks. Line ends do change: every CRLF becomes
    // a plain newline, and the last line gains one.
    EXPECT_EQ(ReadTextFile(kIni),
              "; my settings\n"
              "[plot attributes]\n"
              "; keep me\n"
              "  logy = 24\n"
              "LOGX=21\n"
              "Granularity=4\n"
              "\n"
              "; about the next section\n"
              "[Other]\n"
              "a=2\n");
}

TEST(ProfileWrite, NullValueDeletesKeyNullKeyDeletesSectionAllNullFlushes) {
    // Key k occurs twice and section A occurs again as [a], so the checks show how far each
    // deletion reaches.
    WriteTextFile(kIni, "[A]\nk=1\nj=2\nk=3\n[B]\nx=1\n[a]\nm=1\n");
    // Both copies, k=1 and k=3, have to go. Reads take the first copy, so removing just that one
    // would make the key reappear with the value 3.
    ASSERT_TRUE(WritePrivateProfileString("a", "K", std::nullopt, kIni));
    EXPECT_EQ(ReadTextFile(kIni), "[A]\nj=2\n[B]\nx=1\n[a]\nm=1\n");
    // A section deletion likewise takes every section of that name, [a] included, or the later one
    // would become readable.
    ASSERT_TRUE(WritePrivateProfileString("A", std::nullopt, std::nullopt, kIni));
    EXPECT_EQ(ReadTextFile(kIni), "[B]\nx=1\n");
    // The time stamp is compared as well as the text, because a rewrite with identical contents
    // would pass a text check alone. A flush and the deletion of a missing key must not touch the
    // file.
    const auto before = fs::last_write_time(kIni);
    EXPECT_TRUE(WritePrivateProfileString(std::nullopt, std::nullopt, std::nullopt, kIni));
    EXPECT_TRUE(WritePrivateProfileString("B", "missing", std::nullopt, kIni));
    EXPECT_EQ(ReadTextFile(kIni), "[B]\nx=1\n");
    EXPECT_EQ(fs::last_write_time(kIni), before);
    EXPECT_FALSE(WritePrivateProfileString(std::nullopt, "k", "v", kIni));
    // Deleting from a file that is not there creates nothing.
    EXPECT_TRUE(WritePrivateProfileString("B", std::nullopt, std::nullopt, "absent.ini"));
    EXPECT_FALSE(fs::exists("absent.ini"));
}

TEST(ProfileWrite, RefusesWhatWouldBreakTheFileStructure) {
    WriteTextFile(kIni, "[A]\nk=1\n");
    // A line break in the value would end the line early and turn the rest into a section of its
    // own.
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "1\n[Evil]\nx=1", kIni));
    // A key holding '=' could not be read back: "k=j=1" would be split at its first '=' into key k
    // and value "j=1".
    EXPECT_FALSE(WritePrivateProfileString("A", "k=j", "1", kIni));
    EXPECT_FALSE(WritePrivateProfileString("A", ";k", "1", kIni));
    EXPECT_FALSE(WritePrivateProfileString("A", "", "1", kIni));
    EXPECT_FALSE(WritePrivateProfileString("A]x", "k", "1", kIni));
    // The valid pair comes first on purpose. The final comparison finds no "ok" key, so one bad
    // entry refuses the whole batch and nothing of it is stored.
    EXPECT_FALSE(WritePrivateProfileStrings("A", {{"ok", "1"}, {"b\nad", "2"}}, kIni));
    // Bytes that would make the file no settings file, which no later write could then change.
    EXPECT_FALSE(WritePrivateProfileString("Plot Attri\xD7utes", "k", "1", kIni));
    EXPECT_FALSE(WritePrivateProfileString("A", "k\xC0\xAF", "1", kIni));
    // The length 3 is passed explicitly because construction from a bare literal would stop at the
    // NUL and leave the harmless value "1".
    EXPECT_FALSE(WritePrivateProfileString("A", "k", std::string("1\0002", 3), kIni));
    EXPECT_FALSE(WritePrivateProfileStrings("A", {{"ok", "1"}, {"v", "\xFF"}}, kIni));
    EXPECT_TRUE(WritePrivateProfileString("A", "k", "caf\xC3\xA9", kIni));
    // Puts the first value back after the accepted UTF-8 write, so the comparison below can be
    // made against the starting text.
    EXPECT_TRUE(WritePrivateProfileString("A", "k", "1", kIni));
    EXPECT_EQ(ReadTextFile(kIni), "[A]\nk=1\n");
}

TEST(ProfileWrite, WhatWasReadCanBeWrittenBackBareCarriageReturnsIncluded) {
    // A carriage return without a newline after it does not end a line, so it can be part of a
    // section name or a value. A writer that refused it as it refuses '\n' would reject values
    // this same module had just returned.
    WriteTextFile(kIni, "[User \rModels]\nModel0=Two[x \ry]\n");
    const std::string value = GetPrivateProfileString("User \rModels", "Model0", "", kIni);
    ASSERT_EQ(value, "Two[x \ry]");
    EXPECT_TRUE(WritePrivateProfileStrings("User \rModels", {{"Model0", value}, {"Model1", "b"}}, kIni));
    EXPECT_EQ(ReadTextFile(kIni), "[User \rModels]\nModel0=Two[x \ry]\nModel1=b\n");
}

TEST(ProfileWrite, SeveralKeysInOneReplacementMatchOneByOne) {
    WriteTextFile(kIni, "[S]\nb=old\n");
    // "B" replaces b in its place and keeps the file's spelling, while a and d are appended in the
    // order given. Deleting the absent c changes nothing, which is why the one-by-one loop below
    // can leave it out.
    ASSERT_TRUE(
        WritePrivateProfileStrings("S", {{"a", "1"}, {"B", "2"}, {"c", std::nullopt}, {"d", "4"}}, kIni));
    WriteTextFile("one.ini", "[S]\nb=old\n");
    for (auto [k, v] : {std::pair{"a", "1"}, {"B", "2"}, {"d", "4"}})
        WritePrivateProfileString("S", k, v, "one.ini");
    EXPECT_EQ(ReadTextFile(kIni), ReadTextFile("one.ini"));
    EXPECT_EQ(ReadTextFile(kIni), "[S]\nb=2\na=1\nd=4\n");
}

TEST(ProfileFile, OddBytesLongLinesAndNoTrailingNewlineNeverCrash) {
    std::string text = "[S]\nk=\xc3\xa9value\n";
    // The line is 524288 characters long, half the 1048576-byte limit, so the file as a whole may
    // still be rewritten.
    text += std::string(1 << 19, 'x') + "\n";
    text += "[\xc3\xa9]\nlast=7";
    WriteTextFile(kIni, text);
    EXPECT_EQ(Get("S", "k"), "\xc3\xa9value");
    EXPECT_EQ(GetPrivateProfileInt("\xc3\xa9", "last", 0, kIni), 7);
    ASSERT_TRUE(WritePrivateProfileString("S", "new", "1", kIni)) << ProfileWriteError();
    const std::string after = ReadTextFile(kIni);
    EXPECT_NE(after.find(std::string(1 << 19, 'x')), std::string::npos);
    EXPECT_EQ(GetPrivateProfileInt("\xC3\xA9", "LAST", 0, kIni), 7);
    EXPECT_EQ(Get("S", "new"), "1");
}

// A file that holds no INI text (a data file, a binary file named as the settings) reads as the
// defaults and is never rewritten: the write is refused before anything is written.
TEST(ProfileFile, AFileThatIsNoIniTextIsReadButNeverRewritten) {
    struct Case {
        std::string text;
        const char* why;
    };
    const Case cases[] = {
        {"# x y\n1 2\n3 4\n", "holds text before its first [section] (line 1)"},
        {"\n; comment\n1 2\n[S]\nk=1\n", "holds text before its first [section] (line 3)"},
        {std::string("[S]\nk=1\r\nnul\0byte\r\n", 19), "holds a NUL byte"},
        {"[S]\nk=\xff\xfe\x01\n", "is not UTF-8 text (line 2)"},
        {"[S]\nk=\xc3\x28\n", "is not UTF-8 text (line 2)"},
        {"[S]\nk=\xed\xa0\x80\n", "is not UTF-8 text (line 2)"},  // a surrogate
        {"[S]\nk=\xc0\xaf\n", "is not UTF-8 text (line 2)"},      // overlong
    };
    for (const Case& c : cases) {
        WriteTextFile(kIni, c.text);
        EXPECT_EQ(GetPrivateProfileInt("S", "absent", 5, kIni), 5);
        EXPECT_FALSE(WritePrivateProfileString("S", "new", "1", kIni)) << c.why;
        EXPECT_NE(ProfileWriteError().find(c.why), std::string::npos) << ProfileWriteError();
        EXPECT_FALSE(WritePrivateProfileStrings("S", {{"new", std::string("1")}}, kIni));
        EXPECT_EQ(ReadTextFile(kIni), c.text) << c.why;
    }
    // INI text: empty, blank lines and comments first, a byte-order mark, 8-bit UTF-8 names.
    const std::vector<std::string> fine = {
        "", "\n\n", "; c\n\n[S]\n", "\xef\xbb\xbf[S]\n", "[\xe2\x88\x92]\nk=1\n"};
    for (const std::string& ok : fine) {
        WriteTextFile(kIni, ok);
        EXPECT_EQ(IniTextProblem(ok), "") << ok;
        EXPECT_TRUE(WritePrivateProfileString("S", "new", "1", kIni)) << ok << ": " << ProfileWriteError();
    }
}

// Replacing a file by renaming a new one over it would, done naively, turn the link into a regular
// file and lose the mode of the old file. The link must therefore be resolved first and the mode
// carried over.
TEST(ProfileFile, ReplacesTheFileNotTheLinkAndKeepsItsPermissions) {
    WriteTextFile("real.ini", "[A]\nk=1\n");
    chmod("real.ini", 0640);
    fs::create_symlink("real.ini", kIni);
    ASSERT_TRUE(WritePrivateProfileString("A", "k", "2", kIni));
    EXPECT_TRUE(fs::is_symlink(kIni));
    EXPECT_EQ(ReadTextFile("real.ini"), "[A]\nk=2\n");
    struct stat st {};
    ASSERT_EQ(stat("real.ini", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Counts the files of the directory other than the settings file (temporary files left behind).
int Leftovers(const fs::path& dir, const std::string& keep) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != keep) ++n;
    return n;
}

// A file that is too large, or no regular file, reads as empty and is never written over.
TEST(ProfileFile, OnlyRegularFilesUpToTheLimitAreReadOrWritten) {
    std::string big = "[A]\nk=1\n";
    // Pads to exactly the limit: 8 bytes of text, 1048567 semicolons and a newline make 1048576.
    // One byte more, in over.ini, is refused, so the limit itself is still allowed.
    big += std::string(static_cast<std::size_t>(kMaxProfileBytes) - big.size() - 1, ';') + "\n";
    WriteTextFile("limit.ini", big);
    EXPECT_EQ(ProfileFileProblem("limit.ini"), "");
    EXPECT_EQ(GetPrivateProfileString("A", "k", "DEF", "limit.ini"), "1");
    WriteTextFile("over.ini", big + "x");
    EXPECT_EQ(ProfileFileProblem("over.ini"), "is larger than 1048576 bytes");
    EXPECT_EQ(GetPrivateProfileString("A", "k", "DEF", "over.ini"), "DEF");
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "2", "over.ini"));
    EXPECT_FALSE(WritePrivateProfileStrings("A", {{"k", "2"}}, "over.ini"));
    EXPECT_EQ(ReadTextFile("over.ini"), big + "x");

    fs::create_directory("folder.ini");
    // Opening a pipe for reading normally blocks until a writer appears, and /dev/zero has no end.
    // A reader that did not check the kind of file first would hang here instead of failing.
    ASSERT_EQ(::mkfifo("pipe.ini", 0600), 0);
    EXPECT_EQ(ProfileFileProblem("folder.ini"), "is a folder");
    for (const char* path : {"pipe.ini", "/dev/zero", "/dev/full"}) {
        EXPECT_EQ(ProfileFileProblem(path), "is a device or a pipe, not a settings file") << path;
        EXPECT_EQ(GetPrivateProfileInt("A", "k", 7, path), 7) << path;
        EXPECT_FALSE(WritePrivateProfileString("A", "k", "2", path)) << path;
    }
    // A replacement by rename would have left a regular file under this name.
    EXPECT_TRUE(fs::is_fifo("pipe.ini"));
    // A missing file is no problem, since a write is allowed to create it.
    EXPECT_EQ(ProfileFileProblem("missing.ini"), "");
}

TEST(ProfileFile, AFailedWriteLeavesTheOldFileWhole) {
    fs::create_directory("d");
    const std::string path = "d/VELMORA.INI";
    // This makes 4009 bytes, well over the 1024-byte limit set below, so the new copy cannot be
    // written in full.
    const std::string old = "[A]\nk=1\n" + std::string(4000, ';') + "\n";
    WriteTextFile(path, old);
    // A file size limit below the new file's size makes a write fail part way, even for root.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without privileges.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = WritePrivateProfileString("A", "k", "2", path);
    // The limit holds for the whole process, so it is lifted before any check can write output or
    // stop the test.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadTextFile(path), old);
    EXPECT_EQ(Leftovers("d", "VELMORA.INI"), 0);
}

TEST(ProfileFile, AnUnwritableDirectoryLeavesTheOldFileWhole) {
    fs::create_directory("ro");
    const std::string path = "ro/VELMORA.INI";
    WriteTextFile(path, "[A]\nk=1\n");
    // Without write permission on the directory no new file can be created in it, though the
    // settings file itself stays writable. The refusal expected below thus also rules out falling
    // back to overwriting it in place.
    chmod("ro", 0555);
    // Root, for one, is not bound by the mode and the write would succeed. The mode is restored
    // before skipping as well, since files cannot be removed from a read-only directory.
    if (access("ro", W_OK) == 0) {
        chmod("ro", 0755);
        GTEST_SKIP() << "directory permissions do not bind this user";
    }
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "2", path));
    chmod("ro", 0755);
    EXPECT_EQ(ReadTextFile(path), "[A]\nk=1\n");
    EXPECT_EQ(Leftovers("ro", "VELMORA.INI"), 0);
}

// Another process holding the settings file's lock: a child that takes it and waits to be killed.
struct LockHolder {
    // Stays -1 while there is no confirmed holder. Crash acts only on a positive pid, which
    // matters because kill with -1 would signal every process the user may signal.
    pid_t pid = -1;
    // Returns only after the child has answered through the pipe, so the lock is already held when
    // the test makes its first write. Callers check pid > 0 before relying on it.
    explicit LockHolder(const std::string& path) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            const ProfileLock lock(path);
            const char c = lock.held() ? 'y' : 'n';
            if (::write(ready[1], &c, 1) != 1) _exit(1);
            // The child must not leave this block, or it would run the rest of the test as a
            // second process. The loop is needed because pause returns after a handled signal, and
            // the lock lasts only as long as its scope.
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char c = 0;
        // The read gives 0 bytes if the child ended without answering, because the parent has
        // already closed its own write end.
        if (::read(ready[0], &c, 1) != 1 || c != 'y') pid = -1;
        ::close(ready[0]);
    }
    // Ends the holder as a crash would: the lock goes with the process.
    void Crash() {
        // SIGKILL runs no destructors, so the lock file stays on disk and only the kernel's lock
        // is dropped. Waiting for the child makes sure that has happened before the next write
        // tries.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        // Makes a second call harmless, as when the destructor follows an explicit Crash.
        pid = -1;
    }
    ~LockHolder() { Crash(); }
};

TEST(ProfileLocking, AWriteWaitsABoundedTimeForAnotherProcessThenSaysWhy) {
    WriteTextFile(kIni, "[A]\nk=1\n");
    // The wait is in milliseconds: 150 appears as 0.15 s in the message checked below.
    SetProfileLockWait(150);
    LockHolder other(kIni);
    ASSERT_GT(other.pid, 0);
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "2", kIni));
    EXPECT_NE(ProfileWriteError().find("is locked by another program (test.ini.lock) for longer than 0.15 s"),
              std::string::npos)
        << ProfileWriteError();
    EXPECT_FALSE(WritePrivateProfileStrings("A", {{"k", std::string("2")}}, kIni));
    EXPECT_EQ(ReadTextFile(kIni), "[A]\nk=1\n");
    // A holder that crashed held nothing: the next write goes through and leaves no lock file.
    other.Crash();
    // The lock file left by the killed child still exists, so its mere presence must not count as
    // a lock.
    EXPECT_TRUE(WritePrivateProfileString("A", "k", "2", kIni)) << ProfileWriteError();
    EXPECT_EQ(ReadTextFile(kIni), "[A]\nk=2\n");
    EXPECT_FALSE(fs::exists(ProfileLockPath(kIni)));
}

TEST(ProfileLocking, ScopesNestWithinAProcessAndALinkSharesItsFilesLock) {
    WriteTextFile("real.ini", "[A]\nk=1\n");
    fs::create_symlink("real.ini", kIni);
    // The lock path is built from the link's target, not from the link, so both names lead to one
    // lock.
    EXPECT_EQ(ProfileLockPath(kIni), fs::absolute("real.ini").string() + ".lock");
    {
        // A flock belongs to the open file, so taking it afresh through a second descriptor would
        // conflict even within one process. The write inside must recognise the outer scope's lock
        // instead of waiting for it.
        const ProfileLock outer(kIni);
        ASSERT_TRUE(outer.held());
        EXPECT_TRUE(outer.warning().empty()) << outer.warning();
        // The read-modify-write inside shares the lock it is in.
        EXPECT_TRUE(WritePrivateProfileString("A", "k", "2", kIni)) << ProfileWriteError();
        // The end of the inner scope must leave the lock file alone; it goes when the outermost
        // scope ends.
        EXPECT_TRUE(fs::exists(ProfileLockPath(kIni)));
    }
    EXPECT_FALSE(fs::exists(ProfileLockPath(kIni)));
    // Held by another process under the link's name, the file is locked for the real name too.
    SetProfileLockWait(50);
    LockHolder other(kIni);
    ASSERT_GT(other.pid, 0);
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "3", "real.ini"));
    EXPECT_EQ(ReadTextFile("real.ini"), "[A]\nk=2\n");
}

// Where no lock can be had the writes go on unlocked, each said once, and nothing is lost: a lock
// file that cannot be created, and file systems whose flock fails as those without locks do.
TEST(ProfileLocking, WithoutALockTheWritesGoOnWithOneWarning) {
    struct Case {
        const char* name;
        bool lockPlaceTaken;  // a folder where the lock file would go
        ProfileFlockCall flock;
        const char* says;
    };
    const Case cases[] = {
        {"lock file cannot be created", true, nullptr, "cannot be created (Is a directory)"},
        {"no locks on the file system", false, [](int, int) { return errno = ENOLCK, -1; }, "takes no locks"},
        {"locks not supported", false, [](int, int) { return errno = EOPNOTSUPP, -1; }, "takes no locks"},
        {"no lock call at all", false, [](int, int) { return errno = ENOSYS, -1; }, "takes no locks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTextFile(kIni, "[A]\nk=1\n");
        if (c.lockPlaceTaken) fs::create_directory(ProfileLockPath(kIni));
        SetProfileFlockCall(c.flock);
        {
            const ProfileLock lock(kIni);
            // Here held() means that writing may go on, not that a lock was obtained; warning() is
            // what tells the two apart.
            EXPECT_TRUE(lock.held());
            EXPECT_NE(lock.warning().find(c.says), std::string::npos) << lock.warning();
            EXPECT_NE(lock.warning().find("written without a lock"), std::string::npos) << lock.warning();
        }
        EXPECT_TRUE(WritePrivateProfileString("A", "k", "2", kIni)) << ProfileWriteError();
        EXPECT_TRUE(WritePrivateProfileStrings("A", {{"j", std::string("3")}}, kIni)) << ProfileWriteError();
        EXPECT_EQ(ReadTextFile(kIni), "[A]\nk=2\nj=3\n");
        // Said once, however many writes went unlocked; no lock file is left behind.
        EXPECT_EQ(TakeProfileLockWarnings().size(), 1u);
        // Taking the warnings also empties the list, so each one is handed out once.
        EXPECT_TRUE(TakeProfileLockWarnings().empty());
        // Where a folder occupied the lock's place it must survive, as the lock did not create it.
        EXPECT_EQ(fs::is_directory(ProfileLockPath(kIni)), c.lockPlaceTaken);
        if (!c.lockPlaceTaken) {
            EXPECT_FALSE(fs::exists(ProfileLockPath(kIni)));
        }
        // The replaced call outlives this scope, so it is reset, and the folder is removed, before
        // the next case starts.
        SetProfileFlockCall(nullptr);
        fs::remove(ProfileLockPath(kIni));
    }
}

TEST(ProfileNumbers, ReadLeadingNumberIsDecimalOnly) {
    struct Case {
        const char* text;
        std::size_t used;
        double value;
    };
    // The count includes leading blanks: "  -2.5e3x" uses 2 blanks and 6 characters of number, 8
    // in all. An exponent without digits is not consumed, so "1e+" uses 1. "1e-400" is too small
    // for a double but is still read whole, as 0.
    const Case cases[] = {
        {".000001", 7, 0.000001},
        {"  -2.5e3x", 8, -2500},
        {"+7.", 3, 7},
        {"1,5", 1, 1},
        {"1e", 1, 1},
        {"1e+", 1, 1},
        {"0x10", 1, 0},
        {"inf", 0, 0},
        {"nan", 0, 0},
        {".", 0, 0},
        {"", 0, 0},
        {"1e-400", 6, 0},
    };
    for (const auto& c : cases) {
        double v = -123;
        EXPECT_EQ(ReadLeadingNumber(c.text, v), c.used) << c.text;
        if (c.used) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    double v = -1;
    // The text stands for 1e-401, below the smallest double, written without an exponent. All 403
    // characters must be consumed even though the result is 0.
    const std::string tiny = "0." + std::string(400, '0') + "1";
    EXPECT_EQ(ReadLeadingNumber(tiny, v), tiny.size());
    EXPECT_EQ(v, 0);
    EXPECT_EQ(ReadLeadingNumber("-1e400", v), 6u);
    EXPECT_TRUE(std::isinf(v) && v < 0);
}

TEST(ProfileNumbers, ReadAndWrittenTheSameUnderAGermanLocale) {
    // The decimal separator of this locale is a comma, so strtod would stop "1.5" after the 1 and
    // printf would write "0,5". Requiring the locale keeps the test from passing without having
    // tested anything.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/setup-deps generates de_DE.UTF-8";
    double v = 0;
    EXPECT_EQ(ReadLeadingNumber("1.5", v), 3u);
    EXPECT_EQ(v, 1.5);
    EXPECT_EQ(FormatG(0.5), "0.5");
    // Six significant digits hide the rounding of the float, which is not exactly 0.000001 once
    // widened to double.
    EXPECT_EQ(FormatG(static_cast<float>(0.000001)), "1e-06");
    EXPECT_EQ(FormatG(1234567.0), "1.23457e+06");
    EXPECT_EQ(FormatInt(-32768), "-32768");
    WriteTextFile(kIni, "[S]\nt=.000001\n");
    EXPECT_EQ(ReadLeadingNumber(Get("S", "t"), v), 7u);
    EXPECT_EQ(v, 0.000001);
    // The locale is process-wide, so later tests would otherwise inherit the comma.
    std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace velmora
