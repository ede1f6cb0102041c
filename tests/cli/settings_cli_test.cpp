// velmora-cli and the settings file: writers that run at once lose nothing, a file that is no
// settings file is never rewritten, a library without its count is read by its keys.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Starts every command at once (each its own process, output to run<i>.err) and waits for all;
// the exit statuses in order.
std::vector<int> RunAtOnce(const std::vector<std::vector<std::string>>& commands) {
    // The path is fetched once before the first fork, and each child uses its own copy of the
    // pointer.
    const char* cli = test::CliPath();
    std::vector<pid_t> pids;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Each child writes to its own file, named by its place in the list, so messages of
            // programs running together do not mix. Standard output is dropped.
            const std::string err = "run" + std::to_string(i) + ".err";
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(e, 2);
            // The pointers refer to strings in the child's copy of commands, which stays alive
            // until execv replaces the process. The list must end with a null pointer, which is
            // added last.
            std::vector<char*> argv{const_cast<char*>(cli)};
            for (const auto& a : commands[i]) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(cli, argv.data());
            // Reached only if execv fails. _exit skips the exit handlers and stream buffers copied
            // from the test process, which would otherwise run or be written a second time.
            _exit(127);
        }
        pids.push_back(pid);
    }
    std::vector<int> status;
    // Waiting in starting order keeps status i with command i, whichever program ends first.
    for (pid_t pid : pids) {
        int s = 0;
        ::waitpid(pid, &s, 0);
        // A program ended by a signal has no exit status; -1 marks it, a value outside the 0 to
        // 255 a normal exit can give.
        status.push_back(WIFEXITED(s) ? WEXITSTATUS(s) : -1);
    }
    return status;
}

std::vector<std::string> StoredNames(const std::string& settings) {
    const auto r = test::RunCli({"usermodels", "list", "--settings", settings});
    std::vector<std::string> names;
    for (std::size_t at = 0; at < r.out.size();) {
        // Takes the text before the first tab of each line as the name. The loop relies on each
        // line ending in a newline, since the next one starts at end + 1.
        const std::size_t tab = r.out.find('\t', at), end = r.out.find('\n', at);
        names.push_back(r.out.substr(at, tab - at));
        at = end + 1;
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The end is not included: from 0 to 20 gives the numbers 0 to 19.
std::vector<std::string> Names(const char* prefix, int from, int to) {
    std::vector<std::string> v;
    for (int i = from; i < to; ++i) v.push_back(prefix + std::to_string(i));
    return v;
}

TEST(CliSettingsLock, ConcurrentSavesAndDeletesKeepExactlyTheExpectedNames) {
    const std::string ini = "c.ini";
    std::vector<std::vector<std::string>> saves;
    for (const std::string& n : Names("m", 0, 20))
        saves.push_back({"usermodels", "save", n, "a*x", "--settings", ini});
    // Each save has to read the library, add a model and write it back. If two of them overlapped,
    // one would overwrite the other's model and a name would be missing from the list below, even
    // with every exit status 0.
    for (int s : RunAtOnce(saves)) EXPECT_EQ(s, 0);
    std::vector<std::string> want = Names("m", 0, 20);
    // Both lists are sorted as text, where m10 comes before m2, so they can be compared directly.
    std::sort(want.begin(), want.end());
    ASSERT_EQ(StoredNames(ini), want);

    // Deletes of ten names racing saves of ten others, each order started first once.
    for (int round = 0; round < 2; ++round) {
        const char* fresh = round == 0 ? "n" : "p";
        // Round 0 deletes m0 to m9 while n0 to n9 are saved, and round 1 deletes m10 to m19 while
        // p0 to p9 are saved. At the end 20 names are left, none of them an m.
        const std::vector<std::string> gone = Names("m", round * 10, round * 10 + 10);
        std::vector<std::vector<std::string>> mixed;
        for (int i = 0; i < 10; ++i) {
            std::vector<std::string> del = {"usermodels", "delete", gone[i], "--settings", ini};
            std::vector<std::string> save = {
                "usermodels", "save", fresh + std::to_string(i), "a/x", "--settings", ini};
            if (round == 0) {
                mixed.push_back(del);
                mixed.push_back(save);
            } else {
                mixed.push_back(save);
                mixed.push_back(del);
            }
        }
        for (int s : RunAtOnce(mixed)) EXPECT_EQ(s, 0);
        // The expected list is carried from round to round. Each name to erase must be in it,
        // which holds because the two rounds delete separate halves of the m names.
        for (const std::string& g : gone) want.erase(std::find(want.begin(), want.end(), g));
        for (const std::string& n : Names(fresh, 0, 10)) want.push_back(n);
        std::sort(want.begin(), want.end());
        EXPECT_EQ(StoredNames(ini), want) << "round " << round;
    }
    EXPECT_FALSE(fs::exists(ini + ".lock"));
}

TEST(CliSettingsLock, ALockHeldPastTheWaitIsAClearFailureAndNothingIsWritten) {
    const std::string ini = "s.ini";
    test::WriteTextFile(ini, "[User Models]\nNumber=0\n");
    // Another program's lock: flock on the lock file, held by a child until it is killed.
    const pid_t holder = ::fork();
    // The child must not return into the test, so it either exits when it cannot take the lock or
    // sleeps until it is killed. The loop is there because pause returns after a handled signal.
    // The kernel releases the flock when the process ends.
    if (holder == 0) {
        const int fd = ::open((ini + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(1);
        for (;;) ::pause();
    }
    while (!fs::exists(ini + ".lock")) ::usleep(1000);
    ::usleep(20000);
    ::setenv("VELMORA_LOCK_WAIT_MS", "200", 1);
    const auto r = test::RunCli({"usermodels", "save", "m", "a*x", "--settings", ini});
    ::unsetenv("VELMORA_LOCK_WAIT_MS");
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    // Status 1 marks a failure while running, as opposed to the 2 given for wrong usage. The file
    // must still hold the text written at the start.
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err,
                HasSubstr("the model could not be stored in s.ini: the file is locked by another program"))
        << r.err;
    EXPECT_EQ(test::ReadTextFile(ini), "[User Models]\nNumber=0\n");
    // The holder gone (as after a crash), the save goes through.
    EXPECT_EQ(test::RunCli({"usermodels", "save", "m", "a*x", "--settings", ini}).status, 0);
}

TEST(CliSettingsFile, AFileThatIsNoSettingsFileIsNeverRewritten) {
    struct Case {
        const char* path;
        std::string text;
        const char* why;
    };
    const Case cases[] = {
        {"d.dat", "x y\n1 2\n3 4\n", "holds text before its first [section] (line 1)"},
        {"b.bin", std::string("[A]\r\n\0\x01\x02\r\n", 9), "holds a NUL byte"},
        {"l.ini", "[A]\nk=caf\xe9\n", "is not UTF-8 text (line 2)"},
    };
    for (const Case& c : cases) {
        test::WriteTextFile(c.path, c.text);
        // Saving and deleting both have to rewrite the file, so both must fail and leave its bytes
        // alone. The exact status and the reason are then checked on one more save.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"usermodels", "save", "x", "a*x", "--settings", c.path},
              {"usermodels", "delete", "x", "--settings", c.path}}) {
            const auto r = test::RunCli(args);
            EXPECT_NE(r.status, 0) << c.path;
            EXPECT_EQ(test::ReadTextFile(c.path), c.text) << c.path;
        }
        const auto r = test::RunCli({"usermodels", "save", "x", "a*x", "--settings", c.path});
        EXPECT_EQ(r.status, 1);
        EXPECT_THAT(r.err, HasSubstr(std::string("could not be stored in ") + c.path + ": the file " + c.why))
            << r.err;
        // Read, it gives the defaults as before.
        EXPECT_EQ(test::RunCli({"usermodels", "list", "--settings", c.path}).status, 0);
    }
}

TEST(CliSettingsFile, ALibraryWithoutItsCountListsAndKeepsEveryModel) {
    // There is no Number key here, so the two models can be found only through Model0 and Model1.
    // A reader that took the missing count as 0 would list nothing, and the save below would lose
    // both models.
    test::WriteTextFile("s.ini", "[User Models]\nModel0=One,a*x\nModel1=Two,b*x\n");
    EXPECT_EQ(StoredNames("s.ini"), (std::vector<std::string>{"One", "Two"}));
    ASSERT_EQ(test::RunCli({"usermodels", "save", "Three", "a+x", "--settings", "s.ini"}).status, 0);
    EXPECT_EQ(StoredNames("s.ini"), (std::vector<std::string>{"One", "Three", "Two"}));
    EXPECT_THAT(test::ReadTextFile("s.ini"), HasSubstr("Number=3"));
}

TEST(CliSettingsFile, AnInvalidNameIsAUsageErrorAndNothingIsWritten) {
    test::WriteTextFile("s.ini", "[User Models]\nNumber=0\n");
    // Three kinds of bad name: too long at 50 characters, holding a line break, and made of blanks
    // alone. They are refused as usage errors, status 2, unlike a file that cannot be written,
    // which gives 1.
    for (const std::string& name : {std::string(50, 'n'), std::string("two\nlines"), std::string("   ")}) {
        const auto r = test::RunCli({"usermodels", "save", name, "a*x", "--settings", "s.ini"});
        EXPECT_EQ(r.status, 2) << name << ": " << r.err;
        EXPECT_THAT(r.err, HasSubstr("the model name"));
    }
    EXPECT_EQ(test::ReadTextFile("s.ini"), "[User Models]\nNumber=0\n");
}

}  // namespace
}  // namespace velmora
