#include "platform/threads.h"

#include <gtest/gtest.h>

#include <thread>

#include <atomic>
#include <cfenv>
#include <chrono>
#include <vector>

#include "support/fixture.h"

namespace velmora {
namespace {

TEST(PoolSize, CgroupQuotaRoundsUpAndMaxMeansNoLimit) {
    struct Case {
        const char* text;
        int cpus;
    };
    const Case cases[] = {{"max 100000\n", 0},
                          {"200000 100000\n", 2},
                          {"150000 100000", 2},
                          {"50000 100000", 1},
                          {"", 0},
                          {"garbage", 0},
                          {"-1 100000", 0},
                          {"100000 0", 0},
                          {"100000000000 1", 256}};
    for (const Case& c : cases) EXPECT_EQ(CpusFromCpuMax(c.text), c.cpus) << '"' << c.text << '"';
}

TEST(PoolSize, EnvironmentValueIsUsedOrWarnedAbout) {
    struct Case {
        const char* env;
        int threads;
        bool warns;
    };
    const Case cases[] = {{nullptr, 6, false},
                          {"1", 1, false},
                          {"8", 8, false},
                          {"256", 256, false},
                          {"0", 6, true},
                          {"-3", 6, true},
                          {"four", 6, true},
                          {"100000", 6, true},
                          {"", 6, true},
                          {"2 ", 6, true},
                          {"3.5", 6, true}};
    for (const Case& c : cases) {
        const PoolSize size = ChoosePoolSize(c.env, 6);
        EXPECT_EQ(size.threads, c.threads) << (c.env ? c.env : "(unset)");
        EXPECT_EQ(!size.warning.empty(), c.warns) << (c.env ? c.env : "(unset)");
    }
    EXPECT_GE(UsableCpuCount(), 1);
}

TEST(RunTasks, EveryTaskRunsOnceWhateverTheThreadCount) {
    for (int threads : {1, 2, 8, 64}) {
        std::vector<std::atomic<int>> runs(37);
        RunTasks(37, threads, [&](int i) { ++runs[static_cast<std::size_t>(i)]; });
        for (const auto& r : runs) EXPECT_EQ(r.load(), 1) << threads << " threads";
    }
    int ran = 0;
    RunTasks(0, 4, [&](int) { ++ran; });
    EXPECT_EQ(ran, 0);
}

// Callers on several threads share the helpers, runs nest inside tasks, and a run after a pause
// (the helpers asleep by then) is taken up again: every task of every run runs exactly once.
TEST(RunTasks, ConcurrentNestedAndLateRunsAllEnd) {
    constexpr int kCallers = 4, kRuns = 60;
    std::atomic<long> inner{0}, outer{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c)
        callers.emplace_back([&, c] {
            for (int r = 0; r < kRuns; ++r) {
                RunTasks(6, 6, [&](int) {
                    ++outer;
                    RunTasks(3, 3, [&](int) { ++inner; });
                });
                if (c == 0 && r % 20 == 19) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(outer.load(), long{kCallers} * kRuns * 6);
    EXPECT_EQ(inner.load(), long{kCallers} * kRuns * 6 * 3);
}

// A run takes only the CPUs of its pool that other pool work leaves: inside tasks that keep the
// whole pool busy (a batch's tasks ahead), a run works on its caller alone, though idle helpers
// are there; afterwards helpers join again.
TEST(RunTasks, ARunInsideABusyPoolStaysOnItsCaller) {
    RunTasks(8, 4, [](int) {});  // helpers exist and are idle
    std::atomic<int> alone{0}, started{0}, ended{0};
    // Every task holds its thread from before the first inner run to after the last.
    auto meet = [](std::atomic<int>& count) {
        ++count;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (count < 4 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    };
    {
        TasksAhead tasks(4, 4, [&](int) {
            meet(started);
            std::atomic<int> threadsSeen{0};
            thread_local int seen = 0;
            RunTasks(8, 4, [&](int) {
                if (seen++ == 0) ++threadsSeen;
            });
            seen = 0;
            if (threadsSeen == 1) ++alone;
            meet(ended);
        });
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(tasks.Wait(i, nullptr));
    }
    EXPECT_EQ(alone.load(), 4);
    std::atomic<int> ran{0};
    RunTasks(64, 4, [&](int) { ++ran; });
    EXPECT_EQ(ran.load(), 64);
}

TEST(RunTasks, EachThreadHasItsOwnFloatingPointStatus) {
    std::feclearexcept(FE_ALL_EXCEPT);
    std::vector<int> raised(8);
    RunTasks(8, 8, [&](int i) {
        std::feclearexcept(FE_ALL_EXCEPT);
        volatile double zero = 0;
        if (i % 2) {
            volatile double quotient = 1.0 / zero;
            (void)quotient;
        }
        raised[static_cast<std::size_t>(i)] = std::fetestexcept(FE_DIVBYZERO) != 0;
        std::feclearexcept(FE_ALL_EXCEPT);
    });
    for (int i = 0; i < 8; ++i) EXPECT_EQ(raised[static_cast<std::size_t>(i)], i % 2) << i;
    EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO), 0);
}

// Results taken in order while later tasks run: each waited-for task has ended with its result,
// a wait polls meanwhile, and after Stop the tasks not started are reported as never run.
TEST(TasksAhead, ResultsAreTakenInOrderAndStopLeavesTheRestUnstarted) {
    for (int threads : {1, 3, 8}) {
        std::vector<int> results(20, -1);
        std::atomic<bool> release{false};
        TasksAhead tasks(20, threads, [&](int i) {
            if (i == 0)
                while (!release) std::this_thread::yield();
            results[static_cast<std::size_t>(i)] = i * i;
        });
        int polls = 0;
        // Task 0 ends only once a poll has let it go.
        EXPECT_TRUE(tasks.Wait(
            0, [&] { ++polls, release = true; }, 1));
        EXPECT_GE(polls, 1);
        for (int i = 0; i < 10; ++i) {
            EXPECT_TRUE(tasks.Wait(i, nullptr, 1));
            EXPECT_EQ(results[static_cast<std::size_t>(i)], i * i);
        }
        tasks.Stop();
        EXPECT_TRUE(tasks.Stopped());
        for (int i = 10; i < 20; ++i) {
            const bool ran = tasks.Wait(i, nullptr, 1);
            EXPECT_EQ(results[static_cast<std::size_t>(i)], ran ? i * i : -1) << i;
        }
    }
}

}  // namespace
}  // namespace velmora
