#include <gtest/gtest.h>

#include <filesystem>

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
    Block() {
        d.nParams = 2;
        d.params = p;
        d.modelId = 504;
        d.callback = NONLINEARCALLBACK;
    }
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
    b.p[0] = 1;
    EXPECT_EQ(b.Iterate(2, DATATYPE(0.25)), 0);
    EXPECT_EQ(NONLINEARCALLBACK(&b.d, CB_FINISH), 0);
    EXPECT_EQ(test::ReadTextFile("history.dmp"),
              test::AsWritten("1\t2.385000\t-0.731000\t0.500000\n"
                              "2\t1.000000\t-0.731000\t0.250000\n"));

    // The next fit starts the file afresh.
    NONLINEARCALLBACK(&b.d, CB_START);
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
    EXPECT_FALSE(std::filesystem::exists("history.dmp"));

    historyFile.path = "run.dmp";
    NONLINEARCALLBACK(&b.d, CB_START);
    b.Iterate(1, 1);
    NONLINEARCALLBACK(&b.d, CB_FINISH);
    EXPECT_EQ(test::ReadTextFile("run.dmp"), test::AsWritten("1\t2.385000\t-0.731000\t1.000000\n"));

    historyFile.enabled = false;
    historyFile.path = "off.dmp";
    NONLINEARCALLBACK(&b.d, CB_START);
    b.Iterate(1, 1);
    NONLINEARCALLBACK(&b.d, CB_FINISH);
    EXPECT_FALSE(std::filesystem::exists("off.dmp"));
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
    h.onPump = [request] { NONLINEARCALLBACK(nullptr, request); };  // the stop command, no block
    EXPECT_EQ(b.Iterate(2, 1), request);
    EXPECT_EQ(pendingStop, request);
    // The history is closed at the delivery; the routine's finish request is still accepted.
    EXPECT_EQ(test::ReadTextFile("history.dmp"),
              test::AsWritten("1\t2.385000\t-0.731000\t1.000000\n"
                              "2\t2.385000\t-0.731000\t1.000000\n"));
    EXPECT_EQ(NONLINEARCALLBACK(&b.d, CB_FINISH), 0);
    // A new fit forgets the old request.
    h.onPump = nullptr;
    NONLINEARCALLBACK(&b.d, CB_START);
    EXPECT_EQ(pendingStop, 0);
    EXPECT_EQ(b.Iterate(1, 1), 0);
}

TEST_P(StopRequest, PollDeliversItToTheInterpolationsOnlyWithBackgroundProcessing) {
    const unsigned char request = GetParam().request;
    Block b;
    NONLINEARCALLBACK(&b.d, CB_START);
    test::Host().onPump = [request] { NONLINEARCALLBACK(nullptr, request); };
    EXPECT_EQ(NONLINEARCALLBACK(&b.d, CB_POLL), request);
    EXPECT_EQ(test::Host().pumps, 1);

    NONLINEARCALLBACK(&b.d, CB_START);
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
    EXPECT_EQ(test::Host().progressCalls, 1);
    EXPECT_EQ(p.iteration, 7);
    EXPECT_EQ(p.modelId, 504);
    EXPECT_EQ(p.stdError, DATATYPE(0.125));
    EXPECT_FALSE(p.obtainingGuesses);
    EXPECT_EQ(p.text.rfind("Calculating ", 0), 0u) << p.text;
    EXPECT_EQ(NONLINEARCALLBACK(&b.d, 0), 0);
    EXPECT_EQ(NONLINEARCALLBACK(&b.d, 7), 0);

    ShowFitProgress(0, 504, 1, 0);
    EXPECT_EQ(test::Host().lastProgress.text.rfind("Obtaining Initial Guesses for ", 0), 0u);
    EXPECT_TRUE(test::Host().lastProgress.obtainingGuesses);
}

}  // namespace
}  // namespace velmora
