// Fitscout and Calculate Groups with one thread and with eight (more threads than cores is
// allowed): everything stored and shown is the same bit for bit, on a dozen data sets, with some
// models failing, and with a stop and a cancel arriving after the k-th model.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "commands/modelcommands.h"
#include "commands/resetglobals.h"
#include "commands/searchcommands.h"
#include "core/bestfit.h"
#include "core/catalogue.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/fits.h"
#include "core/fitscout.h"
#include "core/fitstate.h"
#include "core/gqueue.h"
#include "core/graphattr.h"
#include "core/resources.h"
#include "errors/scopeguard.h"
#include "files/settings.h"
#include "headless/headlesshost.h"
#include "nonlin/fitahead.h"
#include "nonlin/optimize.h"
#include "support/fixture.h"

namespace velmora {
namespace test {
void InstallHost(HeadlessHost* h);
}
namespace {

struct DataSet {
    std::string name;
    std::vector<DATATYPE> x, y;
};

DataSet Curve(std::string name, int n, double x0, double step, const std::function<double(double)>& f) {
    DataSet d{std::move(name), {}, {}};
    for (int i = 0; i < n; ++i) {
        const double x = x0 + step * i;
        d.x.push_back(static_cast<DATATYPE>(x));
        d.y.push_back(static_cast<DATATYPE>(f(x) + 0.02 * std::sin(5.3 * i)));
    }
    return d;
}

std::vector<DataSet> DataSets() {
    return {
        Curve("logistic", 60, 0.1, 0.2, [](double x) { return 5 / (1 + 20 * std::exp(-1.1 * x)); }),
        Curve("decay", 40, 0, 0.25, [](double x) { return 3 * std::exp(-0.7 * x); }),
        Curve("power", 50, 0.5, 0.1, [](double x) { return 1.5 * std::pow(x, 0.8); }),
        Curve("line", 30, -3, 0.3, [](double x) { return 2 - 0.5 * x; }),
        Curve("gaussian", 80, -4, 0.1, [](double x) { return 3 * std::exp(-x * x / 2); }),
        Curve("sine", 90, 0, 0.1, [](double x) { return 1 + 2 * std::cos(1.3 * x + 0.4); }),
        // Through zero and below: logarithms, roots and powers fail there.
        Curve("through zero", 41, -2, 0.1, [](double x) { return 1 + x + 0.3 * x * x; }),
        Curve("cubic", 25, -1.2, 0.1, [](double x) { return 1 - 2 * x + 0.5 * x * x * x; }),
        Curve("few points", 6, 1, 1, [](double x) { return 2 * x + 1 / x; }),
        Curve("steep", 30, 1, 1, [](double x) { return std::exp(0.7 * x); }),
        Curve("saturation", 70, 0.2, 0.2, [](double x) { return 4 * x / (1.5 + x); }),
        Curve("flat", 20, 1, 1, [](double) { return 2.0; }),
    };
}

std::string Bits(DATATYPE v) {
    char s[40];
    std::snprintf(s, sizeof s, "%a", static_cast<double>(v));
    return s;
}

// Everything a run leaves that a user or the next command can see, as text.
std::string Snapshot(int rc, const HeadlessHost& h) {
    std::string s = "rc " + std::to_string(rc) + "\nlast " + std::to_string(lastModel) + " degree " +
                    std::to_string(polyDegree) + " ask " + std::to_string(askPolyDegree) +
                    std::to_string(askUserModel) + " memory " + std::to_string(curveFit.memoryUsed) + "\n";
    for (int id = kFirstModel; id <= kLastModel; ++id) s += std::to_string(fitDone[id - kFirstModel]) + " ";
    s += "\n";
    for (int k = 0; k < kSlotCount; ++k) {
        if (!curveFit.coef[k]) continue;
        s += "slot " + std::to_string(k) + ":";
        for (std::size_t i = 0; i < curveFit.coefBytes[k] / sizeof(DATATYPE); ++i)
            s += " " + Bits(curveFit.coef[k][i]);
        s += "\n";
    }
    for (int i = 0; i < bestfit.InQueue(); ++i)
        s += "rank " + std::to_string(bestfit.entries[i].id) + " " + Bits(bestfit.entries[i].score) + " " +
             std::to_string(bestfit.entries[i].rank) + "\n";
    for (WindowId w : graphQueue.Windows())
        if (const GraphAttr* a = graphQueue.Find(w))
            s += "window " + h.windows.at(w) + ": " + a->fitMessage + "\n";
    for (const std::string& c : h.calls) s += c + "\n";
    for (const std::string& m : h.messages) s += "message " + m + "\n";
    s += "progress " + std::to_string(h.progressCalls) + " " + h.lastProgress.text + " " +
         std::to_string(h.lastProgress.iteration) + " " + Bits(h.lastProgress.stdError) + "\n";
    s += "busy " + std::to_string(busyState) + " batch " + std::to_string(batchMode) + "\n";
    s += "history\n" + test::ReadTextFile("history.dmp");
    return s;
}

// The hook the batches of RunBatch call as each task starts (nullptr: none).
void (*taskStarting)(int modelId) = nullptr;

// Runs command on the data with the given pool size, from a clean start and a fresh host.
// onPump(host) stands in for the events at each hand-off.
// chunkAt > 0: the normal systems of chunkAt points or more in chunks on three threads.
std::string RunBatch(const DataSet& d,
                     int threads,
                     const std::function<int(const BatchOptions&)>& command,
                     const std::function<void(HeadlessHost&)>& onPump = nullptr,
                     int chunkAt = 0) {
    Host* const before = host;
    HeadlessHost* const beforeTest = &test::Host();
    ResetGlobals();
    auto h = std::make_unique<HeadlessHost>();
    h->echo = false;
    host = h.get();
    test::InstallHost(h.get());
    std::remove("history.dmp");
    test::LoadPoints(d.x, d.y);
    h->calls.clear();
    h->fitscoutAnswer = {kFitscoutFamilies, 6};
    if (onPump) h->onPump = [&] { onPump(*h); };
    BatchOptions options;
    options.threads = threads;
    options.taskStarting = taskStarting;
    if (chunkAt > 0) {
        options.solver.chunkedSweepPoints = chunkAt;
        options.solver.chunkThreads = 3;
    }
    const int rc = command(options);
    h->onPump = nullptr;
    std::string s = Snapshot(rc, *h);
    ResetGlobals();
    host = before;
    test::InstallHost(beforeTest);
    return s;
}

int FitscoutRun(const BatchOptions& options) {
    return RunFitscoutCommand(options);
}
int GroupsRun(const BatchOptions& options) {
    return CalculateGroups(0x7ff, options);
}

TEST(BatchThreads, FitscoutAndCalculateGroupsStoreAndShowTheSame) {
    for (const DataSet& d : DataSets()) {
        for (auto command : {FitscoutRun, GroupsRun}) {
            const std::string one = RunBatch(d, 1, command);
            const std::string eight = RunBatch(d, 8, command);
            EXPECT_EQ(one, eight) << d.name;
            // Every normal system of 20 points or more in chunks too.
            if (d.x.size() >= 60) {
                EXPECT_EQ(one, RunBatch(d, 8, command, nullptr, 20)) << d.name << ", chunked";
            }
        }
    }
}

// A stop at the third iteration of the k-th nonlinear model keeps its parameters and the search
// goes on; a cancel there ends the whole batch. The same model, the same iteration, the same
// stored results with one thread and with eight.
TEST(BatchThreads, AStopOrCancelAfterTheKthModelEndsTheSame) {
    const DataSet d = DataSets()[0];
    const std::string plainScout = RunBatch(d, 1, FitscoutRun), plainGroups = RunBatch(d, 1, GroupsRun);
    // At iteration 0 the request comes at the first hand-off inside the model's fit: with the
    // pool that may be while the recording thread waits for the model's task.
    for (int command : {kCmdStop, kCmdCancel})
        for (auto [model, iteration] : {std::pair{504, 3}, {517, 0}, {528, 1}, {529, 0}}) {
            // Pressed once.
            bool pressed = false;
            auto stopAt = [&](HeadlessHost& h) {
                if (!pressed && busyState == 2 && h.lastProgress.modelId == model &&
                    h.lastProgress.iteration >= iteration) {
                    pressed = true;
                    DoStopCommand(command);
                }
            };
            for (auto batch : {FitscoutRun, GroupsRun}) {
                pressed = false;
                const std::string one = RunBatch(d, 1, batch, stopAt);
                pressed = false;
                const std::string eight = RunBatch(d, 8, batch, stopAt);
                EXPECT_EQ(one, eight) << command << " at " << model;
                EXPECT_NE(one, batch == FitscoutRun ? plainScout : plainGroups)
                    << "no stop reached " << model;
                if (batch == GroupsRun && command == kCmdStop) {
                    EXPECT_NE(one.find("Aborted by user"), std::string::npos) << model;
                }
            }
        }
}

// A stop or cancel that arrives while the recording thread waits for a model's task is held for
// that model's fit and delivered at its first iteration: what one thread does when it comes at
// that iteration's hand-off. The model's task is held back until the request has come, so the
// recording thread does wait for it.
std::atomic<int> heldModel{0};
std::atomic<bool> holding{false}, released{false};

void HoldTask(int id) {
    if (id != heldModel) return;
    holding = true;
    // Never for ever: a test that went wrong must still end.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!released && std::chrono::steady_clock::now() < until) std::this_thread::yield();
}

TEST(BatchThreads, ARequestWhileTheRecordingThreadWaitsComesAtTheFirstIteration) {
    taskStarting = HoldTask;
    const ScopeExit unhook([] {
        taskStarting = nullptr;
        heldModel = 0;
    });
    const DataSet d = DataSets()[0];
    for (int command : {kCmdStop, kCmdCancel})
        for (int model : {517, 529})
            for (auto batch : {FitscoutRun, GroupsRun}) {
                bool pressed = false;
                auto atFirstIteration = [&](HeadlessHost& h) {
                    if (!pressed && busyState == 2 && h.lastProgress.modelId == model &&
                        !h.lastProgress.obtainingGuesses && h.lastProgress.iteration >= 1) {
                        pressed = true;
                        DoStopCommand(command);
                    }
                };
                const std::string one = RunBatch(d, 1, batch, atFirstIteration);
                ASSERT_TRUE(pressed) << model;
                // The batch's progress names the model the recording thread is at first.
                const std::string waitingFor = "(" + LoadString(model + 500);
                heldModel = model;
                holding = false;
                released = false;
                pressed = false;
                auto whileWaiting = [&](HeadlessHost& h) {
                    if (!pressed && holding && !h.batchProgress.empty() &&
                        h.batchProgress.back().find(waitingFor) != std::string::npos) {
                        pressed = true;
                        DoStopCommand(command);
                        released = true;
                    }
                };
                const std::string eight = RunBatch(d, 8, batch, whileWaiting);
                released = true;
                heldModel = 0;
                EXPECT_TRUE(pressed) << command << " at " << model;
                EXPECT_EQ(one, eight) << command << " at " << model;
            }
}

// Some models fail on these data (no guesses, faults in the formulas): those failures and the
// fits around them are the same too.
TEST(BatchThreads, FailingModelsFailTheSame) {
    const DataSet d = DataSets()[6];
    const std::string one = RunBatch(d, 1, GroupsRun);
    int failed = 0;
    ResetGlobals();
    test::LoadPoints(d.x, d.y);
    CalculateGroups(0x7ff);
    for (int id = kFirstModel; id <= kLastModel; ++id)
        if (ModelParam(id).kind == kKindNonlinear && !fitDone[id - kFirstModel]) ++failed;
    EXPECT_GT(failed, 2);
    EXPECT_EQ(one, RunBatch(d, 8, GroupsRun));
}

}  // namespace
}  // namespace velmora
