/*
 * Plays the part of the fitting routine towards NONLINEARCALLBACK and checks the history file, the
 * progress display and the stop requests. A fit is a CB_START, a CB_ITERATION for each step and a
 * CB_FINISH on one data block. The start opens the history afresh and forgets an old stop request,
 * an iteration writes a line, shows progress and answers with a pending request, and the finish
 * ends the fit. Requests arrive with a null block, so they are kept in pendingStop, which like
 * historyFile and userData is shared by successive fits.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "core/commandstate.h"
#include "files/settings.h"
#include "nonlin/nonlin.h"
#include "support/fixture.h"

namespace velmora {
namespace {

// A two-parameter fit's block at the given iteration.
struct Block {
    DATATYPE p[2] = {DATATYPE(2.385), DATATYPE(-0.731)};
    MARQLEVDATA d;
    // d.params points into this same object, so a copied Block would still use the parameters of
    // the first one.
    Block() {
        d.nParams = 2;
        d.params = p;
        d.modelId = 504;
        d.callback = NONLINEARCALLBACK;
    }
    // Sets what the routine would have computed, then reports it. The answer is 0 to go on, or the
    // stop request.
    int Iterate(int iteration, DATATYPE S) {
        d.iteration = static_cast<int16_t>(iteration);
        d.stdError = S;
        return NONLINEARCALLBACK(&d, CB_ITERATION);
    }
};

TEST(History, OneLinePerIterationWithItsDigitsAndLineFeeds) {
    Block b;
    ASSERT_EQ(NONLINEARCALLBACK(&b.d, CB_START), 0);
    EXPECT_EQ(b.Iterate(1, DATATYPE(0.5)), 0);
    // The block holds a pointer to p, so the next line of the history shows the new value.
    b.p[0] = 1;
    EXPECT_EQ(b.Iterate(2, DATATYPE(0.25)), 0);
    EXPECT_EQ(NONLINEARCALLBACK(&b.d, CB_FINISH), 0);
    EXPECT_EQ(test::ReadTextFile("history.dmp"),
              test::AsWritten("1\t2.385000\t-0.731000\t0.500000\n"
                              "2\t1.000000\t-0.731000\t0.250000\n"));

    // The next fit starts the file afresh.
    NONLINEARCALLBACK(&b.d, CB_START);
    // The number of columns follows nParams: iteration, one parameter and the standard error. p[0]
    // is still 1 from above.
    b.d.nParams = 1;
    b.Iterate(1, 3);
    NONLINEARCALLBACK(&b.d, CB_FINISH);
    EXPECT_EQ(test::ReadTextFile("history.dmp"), test::AsWritten("1\t1.000000\t3.000000\n"));
}

TEST(History, CanBeWrittenElsewhereOrNotAtAll) {
    Block b;
    historyFile.path = "fits/run.dmp";  // a folder that does not exist: the fit runs without
    NONLINEARCALLBACK(&b.d, CB_START);
    EXPECT_EQ(b.Iterate(1, 1), 0);
    NONLINEARCALLBACK(&b.d, CB_FINISH);
    // A path that cannot be opened does not fall back to the default name.
    EXPECT_FALSE(std::filesystem::exists("history.dmp"));

    historyFile.path = "run.dmp";
    NONLINEARCALLBACK(&b.d, CB_START);
    b.Iterate(1, 1);
    NONLINEARCALLBACK(&b.d, CB_FINISH);
    EXPECT_EQ(test::ReadTextFile("run.dmp"), test::AsWritten("1\t2.385000\t-0.731000\t1.000000\n"));

    // Switched off, the history is not written even though the path is usable.
    historyFile.enabled = false;
    historyFile.path = "off.dmp";
    NONLINEARCALLBACK(&b.d, CB_START);
    b.Iterate(1, 1);
    NONLINEARCALLBACK(&b.d, CB_FINISH);
    EXPECT_FALSE(std::filesystem::exists("off.dmp"));
}

// Sets an environment variable for the life of the object.
class EnvSetting {
  public:
    // A null value removes the variable. The old value is copied at once, because the pointer from
    // getenv may not survive the change.
    EnvSetting(const char* name, const char* value) : name_(name) {
        if (const char* v = std::getenv(name)) before_ = v;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // A variable that was not set before is removed again, not left empty.
    ~EnvSetting() { before_ ? setenv(name_, before_->c_str(), 1) : unsetenv(name_); }

  private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* name_;
    // Empty optional means "was not set", which differs from set to an empty string.
    std::optional<std::string> before_;
};

// Two fits of the desktop program; the history's contents, or "none".
std::string TwoDesktopFits() {
    // Works out the path from the environment, so a test must set its variables before it calls
    // this function.
    KeepHistoryInStateFolder();
    Block b;
    // Two fits, so a test can see that the second replaces the first's history and that a failure
    // is noted just once.
    for (int fit = 0; fit < 2; ++fit) {
        EXPECT_EQ(NONLINEARCALLBACK(&b.d, CB_START), 0);
        EXPECT_EQ(b.Iterate(1, 1), 0);
        EXPECT_EQ(NONLINEARCALLBACK(&b.d, CB_FINISH), 0);
    }
    std::error_code ec;
    // With an error code, a folder that cannot be searched counts as "does not exist" and throws
    // nothing.
    return std::filesystem::exists(historyFile.path, ec) ? test::ReadTextFile(historyFile.path) : "none";
}

TEST(DesktopHistory, GoesUnderTheStateFolderMadeWithItsParents) {
    const std::string state = std::filesystem::current_path().string() + "/state/deeper";
    {
        // The inner block ends this setting before the loop below makes its own.
        EnvSetting xdg("XDG_STATE_HOME", state.c_str());
        const std::string history = TwoDesktopFits();  // the second fit's one line
        EXPECT_EQ(history.rfind("1\t2.385", 0), 0u) << history;
        EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 1) << history;
        EXPECT_EQ(historyFile.path, state + "/velmora/history.dmp");
    }
    // Without XDG_STATE_HOME (or with one that is no absolute path): the home's state folder.
    for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/state"}) {
        // Unset, empty and relative values are treated alike, and the path is built from HOME.
        EnvSetting unset("XDG_STATE_HOME", xdg);
        KeepHistoryInStateFolder();
        EXPECT_EQ(historyFile.path, std::string(std::getenv("HOME")) + "/.local/state/velmora/history.dmp");
    }
    struct stat st {};
    ASSERT_EQ(::stat((state + "/velmora").c_str(), &st), 0);
    // The mask drops the file type bits. The folder is open to its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(std::filesystem::exists("history.dmp"));  // nothing in the start folder
}

struct BadStateCase {
    const char* name;
    // Lambdas without captures convert to this plain function pointer.
    void (*make)(const std::string& state);  // makes XDG_STATE_HOME's path unusable
    const char* note;                        // what the note says after the path
};
const BadStateCase kBadStates[] = {
    {"AFile", [](const std::string& s) { test::WriteTextFile(s, "x"); }, " is not a folder"},
    {"ADanglingLink",
     [](const std::string& s) { std::filesystem::create_symlink("nowhere", s); },
     " is not a folder"},
    {"Unwritable",
     [](const std::string& s) {
         // Mode 0500 lets the folder be entered but nothing be created in it, so the failure comes
         // one level down and the note names the velmora subfolder.
         std::filesystem::create_directory(s);
         ::chmod(s.c_str(), 0500);
     },
     "/velmora: Permission denied"},
};

class DesktopHistoryIn : public ::testing::TestWithParam<BadStateCase> {};

TEST_P(DesktopHistoryIn, IsSkippedWithOneNoteAndTheFitsGoOn) {
    const std::string state = std::filesystem::current_path().string() + "/state";
    GetParam().make(state);
    // Root may write despite the mode, so the failure this case needs would not occur.
    if (std::string(GetParam().name) == "Unwritable" && ::access(state.c_str(), W_OK) == 0)
        GTEST_SKIP() << "the folder is writable all the same (run as root)";
    EnvSetting xdg("XDG_STATE_HOME", state.c_str());
    EXPECT_EQ(TwoDesktopFits(), "none");
    // One note for two fits: the second must not repeat it.
    EXPECT_EQ(test::Host().count("statusNote: "), 1);
    EXPECT_TRUE(test::Host().saw("statusNote: No iteration history: " + historyFile.path +
                                 " cannot be created: " + state + GetParam().note));
    EXPECT_EQ(historyFile.error, "cannot be created: " + state + GetParam().note);
    // Both fits reached their iteration, so a missing history does not hold up a fit.
    EXPECT_EQ(test::Host().progressCalls, 2);
    EXPECT_FALSE(std::filesystem::exists("history.dmp"));
    ::chmod(state.c_str(), 0700);
}

INSTANTIATE_TEST_SUITE_P(States,
                         DesktopHistoryIn,
                         ::testing::ValuesIn(kBadStates),
                         [](const ::testing::TestParamInfo<BadStateCase>& p) {
                             // The test framework allows just letters, digits and underscores
                             // here, hence names such as ADanglingLink.
                             return std::string(p.param.name);
                         });

TEST(DesktopHistory, WithoutHomeOrStateFolderIsSkippedWithANote) {
    // Both variables come back when the test ends.
    EnvSetting xdg("XDG_STATE_HOME", nullptr), home("HOME", nullptr);
    EXPECT_EQ(TwoDesktopFits(), "none");
    EXPECT_EQ(test::Host().count("statusNote: "), 1);
    EXPECT_TRUE(test::Host().saw("statusNote: No iteration history: neither XDG_STATE_HOME nor HOME is set"));
}

struct StopCase {
    const char* name;
    unsigned char request;
};
const StopCase kStops[] = {{"Cancel", CB_CANCEL}, {"Stop", CB_STOP}};

class StopRequest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopRequest, ArrivesThroughTheEventHandOffAndIsAnsweredAtTheNextIteration) {
    const unsigned char request = GetParam().request;
    Block b;
    auto& h = test::Host();
    NONLINEARCALLBACK(&b.d, CB_START);
    EXPECT_EQ(b.Iterate(1, 1), 0);
    // The host runs this while the callback lets events through, just as a user's command would
    // arrive in the middle of a fit.
    h.onPump = [request] { NONLINEARCALLBACK(nullptr, request); };  // the stop command, no block
    // The request comes in during this iteration's own event hand-off and is already its answer.
    EXPECT_EQ(b.Iterate(2, 1), request);
    EXPECT_EQ(pendingStop, request);
    // The history is closed at the delivery; the routine's finish request is still accepted.
    EXPECT_EQ(test::ReadTextFile("history.dmp"),
              test::AsWritten("1\t2.385000\t-0.731000\t1.000000\n"
                              "2\t2.385000\t-0.731000\t1.000000\n"));
    EXPECT_EQ(NONLINEARCALLBACK(&b.d, CB_FINISH), 0);
    // A new fit forgets the old request.
    h.onPump = nullptr;
    // The start must clear the request, or the new fit would stop at its first iteration.
    NONLINEARCALLBACK(&b.d, CB_START);
    EXPECT_EQ(pendingStop, 0);
    EXPECT_EQ(b.Iterate(1, 1), 0);
}

TEST_P(StopRequest, PollDeliversItToTheInterpolationsOnlyWithBackgroundProcessing) {
    const unsigned char request = GetParam().request;
    Block b;
    NONLINEARCALLBACK(&b.d, CB_START);
    test::Host().onPump = [request] { NONLINEARCALLBACK(nullptr, request); };
    // A poll lets events through and answers with the request that came in, without an iteration.
    EXPECT_EQ(NONLINEARCALLBACK(&b.d, CB_POLL), request);
    EXPECT_EQ(test::Host().pumps, 1);

    NONLINEARCALLBACK(&b.d, CB_START);
    // The request is pending before background processing is switched off, so the 0 below shows
    // that the poll ignores it, and the unchanged pump count that no events ran. An iteration
    // would still answer it.
    NONLINEARCALLBACK(nullptr, request);
    userData.BackgroundProcess = 0;
    EXPECT_EQ(NONLINEARCALLBACK(&b.d, CB_POLL), 0);
    EXPECT_EQ(test::Host().pumps, 1);
}

INSTANTIATE_TEST_SUITE_P(Requests,
                         StopRequest,
                         ::testing::ValuesIn(kStops),
                         [](const ::testing::TestParamInfo<StopCase>& p) {
                             return std::string(p.param.name);
                         });

TEST(Callback, WithoutBackgroundProcessingIterationsLetNoEventsThrough) {
    userData.BackgroundProcess = 0;
    Block b;
    NONLINEARCALLBACK(&b.d, CB_START);
    b.Iterate(1, 1);
    b.Iterate(2, 1);
    EXPECT_EQ(test::Host().pumps, 0);
    // A request remembered before is still answered at the next iteration.
    NONLINEARCALLBACK(nullptr, CB_STOP);
    EXPECT_EQ(b.Iterate(3, 1), CB_STOP);
}

TEST(Callback, IterationShowsProgressAndUnknownRequestsAreAnswered0) {
    Block b;
    NONLINEARCALLBACK(&b.d, CB_START);
    b.Iterate(7, DATATYPE(0.125));
    const auto& p = test::Host().lastProgress;
    // One progress display for the one iteration; the start adds none.
    EXPECT_EQ(test::Host().progressCalls, 1);
    EXPECT_EQ(p.iteration, 7);
    EXPECT_EQ(p.modelId, 504);
    EXPECT_EQ(p.stdError, DATATYPE(0.125));
    EXPECT_FALSE(p.obtainingGuesses);
    EXPECT_EQ(p.text.rfind("Calculating ", 0), 0u) << p.text;
    // Neither 0 nor 7 is a request the callback knows.
    EXPECT_EQ(NONLINEARCALLBACK(&b.d, 0), 0);
    EXPECT_EQ(NONLINEARCALLBACK(&b.d, 7), 0);

    // Called directly, without a block. The text and the obtainingGuesses flag have to change
    // together.
    ShowFitProgress(0, 504, 1, 0);
    EXPECT_EQ(test::Host().lastProgress.text.rfind("Obtaining Initial Guesses for ", 0), 0u);
    EXPECT_TRUE(test::Host().lastProgress.obtainingGuesses);
}

}  // namespace
}  // namespace velmora
