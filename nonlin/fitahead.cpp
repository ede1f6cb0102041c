// Fits computed ahead on the pool and replayed on the recording thread (nonlin/fitahead.h).
#include "nonlin/fitahead.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>

#include "core/curvefit.h"
#include "core/fits.h"
#include "core/resources.h"
#include "errors/error.h"
#include "errors/scopeguard.h"
#include "files/settings.h"
#include "nonlin/nlinreg.h"
#include "nonlin/nonlin.h"
#include "nonlin/optimize.h"
#include "platform/host.h"
#include "platform/threads.h"

namespace velmora {

namespace {

constexpr int kUserModel = 533;

// One callback request as a task's MARQLEV made it, with the block as it stood.
struct Request {
    unsigned char request = 0;
    int16_t iteration = 0;
    DATATYPE stdError = 0;
    std::vector<DATATYPE> params;
};

bool SameBits(const DATATYPE* a, const DATATYPE* b, int n) {
    return std::memcmp(a, b, static_cast<std::size_t>(n) * sizeof(DATATYPE)) == 0;
}

}  // namespace

struct FitsAhead::Record {
    int modelId = 0;
    InitFn init = nullptr;
    MARQLEVDATA block;  // as the fit driver will build it; params and guesses are the task's
    // Written by the task, read by the recording thread once the task has ended.
    bool guessed = false;  // init found the guesses
    DATATYPE guesses[kMaxNonlinParams] = {};
    std::vector<DATATYPE> params;
    std::vector<Request> requests;
    MarqlevSummary summary;  // as MARQLEV ended
    bool complete = false;   // MARQLEV ran to its end (not stopped by the pool)
    bool threw = false;
    std::optional<ErrorInfo> error;
    int result = 0;
    // The recording thread's: taken once; the stop request that arrived while it waited.
    bool taken = false;
    uint8_t heldStop = 0;
    // The second start the driver will take after this run (SecondStartAfter), computed by the
    // same task: its guesses and its run; null where it takes none.
    std::unique_ptr<Record> second;
};

struct FitsAhead::Impl {
    std::string label;
    BatchOptions options;  // solver.chunkThreads decided: the batch's threads where it was 0
    std::vector<int> ids;
    int current = 0;  // the model the recording thread is at, 0 before the first
    std::vector<std::unique_ptr<Record>> records;
    std::atomic<bool> ending{false};
    std::unique_ptr<TasksAhead> tasks;
};

namespace {

FitsAhead::Impl* active = nullptr;
thread_local FitsAhead::Record* recording = nullptr;  // the task's record, for its callback

thread_local const std::atomic<bool>* leaving = nullptr;  // set when the batch ends early

// The task's callback: records every request and answers none, except that a batch that ends
// ends the fit at its next iteration (that record is then never replayed).

int RecordingCallback(MARQLEVDATA* data, unsigned char request) {
    FitsAhead::Record& r = *recording;
    Request q;
    q.request = request;
    q.iteration = data->iteration;
    q.stdError = data->stdError;
    q.params.assign(data->params, data->params + data->nParams);
    r.requests.push_back(std::move(q));
    if (request == CB_ITERATION && leaving && leaving->load(std::memory_order_relaxed)) return ML_CANCELLED;
    return 0;
}

// MARQLEV on r's block from r's guesses, every request recorded into r.
void Run(FitsAhead::Record& r, const BatchOptions& options) {
    recording = &r;
    r.params.assign(static_cast<std::size_t>(r.block.nParams), 0);
    MARQLEVDATA d = r.block;
    d.params = r.params.data();
    d.guesses = r.guesses;
    d.callback = RecordingCallback;
    try {
        r.result = MARQLEV(&d, options.solver);
        r.summary = d.summary;
        // The task's callback answers nothing else: only an early end cancels.
        r.complete = r.result != ML_CANCELLED;
    } catch (const ErrorInfo& e) {
        r.threw = true;
        r.error = e;
        r.complete = true;
    }
}

// A task: the guesses, then MARQLEV, then the second start where the driver will take one.
// Nothing leaves it; a record it could not complete (no guesses, an early end, memory running
// out) is simply not replayed, and the recording thread computes that fit itself.
void Compute(FitsAhead::Record& r, const BatchOptions& options, const std::atomic<bool>& ending) {
    leaving = &ending;
    const ScopeExit done([] {
        recording = nullptr;
        leaving = nullptr;
    });
    if (options.taskStarting) options.taskStarting(r.modelId);
    try {
        try {
            r.init(r.guesses);
            r.guessed = true;
        } catch (const ErrorInfo&) {
            return;
        }
        Run(r, options);
        if (!r.complete) return;
        auto second = std::make_unique<FitsAhead::Record>();
        second->modelId = r.modelId;
        second->init = r.init;
        second->block = r.block;
        if (!SecondStartAfter(r.init,
                              r.block,
                              r.guesses,
                              r.result,
                              r.threw,
                              r.params.data(),
                              second->guesses,
                              options.solver))
            return;
        second->guessed = true;
        Run(*second, options);
        if (second->complete) r.second = std::move(second);
    } catch (...) {
        r.complete = false;
        r.second.reset();
    }
}

// The model's name in progress texts, as the fit progress shows it.
std::string ProgressName(int id) {
    std::string name = LoadString(id + 500);
    if (name.empty()) name = ModelName(id, polyDegree);
    return name;
}

void ShowBatchProgress(const FitsAhead::Impl& a) {
    const auto at = std::find(a.ids.begin(), a.ids.end(), a.current);
    const auto done = static_cast<int>(at - a.ids.begin());
    std::string text =
        a.label + ": " + std::to_string(done) + " of " + std::to_string(a.ids.size()) + " models";
    std::vector<int> inFlight;
    if (a.current) inFlight.push_back(a.current);
    if (a.tasks)
        for (int k : a.tasks->Running())
            if (a.records[static_cast<std::size_t>(k)]->modelId != a.current)
                inFlight.push_back(a.records[static_cast<std::size_t>(k)]->modelId);
    for (std::size_t k = 0; k < inFlight.size(); ++k) text += (k ? ", " : " (") + ProgressName(inFlight[k]);
    if (!inFlight.empty()) text += ")";
    host->showBatchProgress(text);
}

// The record of model id's task once the task has ended, waiting for it with the batch's
// progress and event hand-offs; nullptr when there is none. A stop or cancel request that
// arrives meanwhile is held for the model's fit (its CB_START would clear it).
FitsAhead::Record* Ended(int modelId) {
    if (!active || !active->tasks) return nullptr;
    for (std::size_t k = 0; k < active->records.size(); ++k) {
        FitsAhead::Record& r = *active->records[k];
        if (r.modelId != modelId || r.taken) continue;
        const uint8_t before = pendingStop;
        pendingStop = 0;
        const bool ran = active->tasks->Wait(static_cast<int>(k), [] {
            ShowBatchProgress(*active);
            if (userData.BackgroundProcess) host->pumpEvents();
        });
        if (pendingStop) r.heldStop = pendingStop;
        pendingStop = before;
        return ran ? &r : nullptr;
    }
    return nullptr;
}

// The task's block is the driver's: the same model, settings, points and weights; a block with
// parameters held fixed is never computed ahead (a batch holds none).
bool SameBlock(const MARQLEVDATA& a, const MARQLEVDATA& b) {
    return a.nParams == b.nParams && a.model == b.model && SameBits(&a.tolerance, &b.tolerance, 1) &&
           a.quickDerivatives == b.quickDerivatives && a.gradient == b.gradient &&
           a.sweptGradient == b.sweptGradient && a.maxIterations == b.maxIterations &&
           a.maxDiverge == b.maxDiverge && a.nPoints == b.nPoints && a.x == b.x && a.y == b.y &&
           a.sigma == b.sigma && a.modelId == b.modelId && !a.fixed && !b.fixed;
}

}  // namespace

FitsAhead::FitsAhead(std::string label, const std::vector<int>& ids, const BatchOptions& options)
    : impl_(std::make_unique<Impl>()) {
    impl_->label = std::move(label);
    impl_->ids = ids;
    impl_->options = options;
    if (options.threads > 0 && options.solver.chunkThreads == 0)
        impl_->options.solver.chunkThreads = options.threads;
    const int threads = options.threads > 0 ? options.threads : PoolThreads();
    if (threads > 1) {
        for (int id : ids) {
            const CFParam p = ModelParam(id);
            if (p.kind != kKindNonlinear || id == kUserModel || !p.init || !p.evalWith) continue;
            auto r = std::make_unique<Record>();
            r->modelId = id;
            r->init = p.init;
            r->block = FitBlock(id, p.nParams, nullptr, p.evalWith);
            impl_->records.push_back(std::move(r));
        }
        if (!impl_->records.empty()) {
            Impl* impl = impl_.get();
            impl->tasks =
                std::make_unique<TasksAhead>(static_cast<int>(impl->records.size()), threads, [impl](int k) {
                    Compute(*impl->records[static_cast<std::size_t>(k)], impl->options, impl->ending);
                });
        }
    }
    active = impl_.get();
}

FitsAhead::~FitsAhead() {
    active = nullptr;
    impl_->ending = true;
    impl_->tasks.reset();
}

void FitsAhead::Reached(int id) {
    impl_->current = id;
    ShowBatchProgress(*impl_);
}

bool FindSecondStart(InitFn init, const MARQLEVDATA& block, DATATYPE* p) {
    if (active) {
        for (const auto& r : active->records) {
            if (r->modelId != block.modelId || !r->taken || !r->second || r->second->taken ||
                r->init != init || !SameBlock(r->block, block))
                continue;
            std::copy(r->second->guesses, r->second->guesses + block.nParams, p);
            return true;
        }
    }
    return SecondStart(init, block, p, active ? active->options.solver : SolverOptions{});
}

void FindGuesses(InitFn init, int modelId, DATATYPE* p) {
    if (FitsAhead::Record* r = Ended(modelId); r && r->init == init && r->guessed) {
        std::copy(std::begin(r->guesses), std::end(r->guesses), p);
        return;
    }
    init(p);
}

int DriverMarqlev(MARQLEVDATA* data) {
    FitsAhead::Record* r = nullptr;
    if (active) {
        for (const auto& k : active->records) {
            if (k->modelId != data->modelId) continue;
            if (!k->taken) {
                r = Ended(data->modelId) ? k.get() : nullptr;
                break;
            }
            // The first run was replayed from this task, which had ended: its second start too.
            if (k->second && !k->second->taken) {
                r = k->second.get();
                break;
            }
        }
    }
    // The task's result serves only the block it was computed for.
    if (!r || !r->guessed || !r->complete || !SameBlock(r->block, *data) ||
        !SameBits(r->guesses, data->guesses, data->nParams))
        return MARQLEV(data, active ? active->options.solver : SolverOptions{});
    r->taken = true;
    // The replay ends as the task's fit ended, and says so in the same words.
    data->summary = r->summary;
    for (const Request& q : r->requests) {
        std::copy(q.params.begin(), q.params.end(), data->params);
        data->iteration = q.iteration;
        data->stdError = q.stdError;
        if (q.request == CB_FINISH && r->threw) {
            // The fault leaves after CB_FINISH, whatever the callback answers.
            try {
                data->callback(data, CB_FINISH);
            } catch (...) {
            }
            throw *r->error;
        }
        const int answer = data->callback(data, q.request);
        switch (q.request) {
            case CB_START:
                if (r->heldStop) pendingStop = r->heldStop;
                if (answer != 0) {
                    MarqlevCallbackEnded(data, q.request, answer);
                    return ML_CANCELLED;
                }
                break;
            case CB_ITERATION:
                if (answer != 0) {
                    MarqlevCallbackEnded(data, q.request, answer);
                    return answer;
                }
                break;
            case CB_FINISH:
                if (answer != 0) {
                    MarqlevCallbackEnded(data, q.request, answer);
                    return ML_CANCELLED;
                }
                return r->result;
            default:
                break;
        }
    }
    // A complete record ends with CB_FINISH.
    return r->result;
}

}  // namespace velmora
