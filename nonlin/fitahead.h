// The nonlinear fits of one batch (Fitscout, Calculate Groups) computed ahead on a pool of
// threads, and recorded afterwards in the program's order as if computed there.
//
// Each task finds one model's initial guesses and runs MARQLEV on its own parameter block and
// vectors (and the second start after it, where the fit driver will take one), with a callback of
// its own that records every request and the block as it stood then;
// a task never calls the Host or writes a process-wide object. The recording thread goes through
// the batch exactly as before; where its fit of a model asks for the guesses it takes the task's,
// and where it runs MARQLEV it replays the recorded requests through the real callback instead:
// the same progress, history lines, event hand-offs and stop requests at the same iterations, and
// the same result, stored through the same tail. So every stored number, message and file is the
// one-thread run's. A request that arrives while the recording thread waits for a task is
// delivered to that model's fit at its first iteration.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "errors/types.h"
#include "nonlin/sweeps.h"
#include "numeric/marqlevdata.h"

namespace velmora {

// How a batch computes its fits ahead; none of it changes a result.
struct BatchOptions {
    // The pool size of the batch: 0 takes PoolThreads(); 1 computes everything on the recording
    // thread, as before there was a pool. Also the threads of its fits' chunks where
    // solver.chunkThreads is 0.
    int threads = 0;
    // The sweeps of every fit of the batch, the tasks' and the recording thread's.
    SolverOptions solver;
    // Called by each task as it starts, with its model (nullptr: nothing). Tests hold a task
    // there to make the recording thread wait for it.
    void (*taskStarting)(int modelId) = nullptr;
};

class FitsAhead {
  public:
    // label names the batch in its progress ("Fitscout"); ids are the models of the run in the
    // order it fits them. Starts the tasks of its nonlinear built-in models (the user model fits
    // on the recording thread) when the pool has more than one thread. Reads the data set and
    // the settings once, here.
    FitsAhead(std::string label, const std::vector<int>& ids, const BatchOptions& options = {});
    // Starts no further task, waits for the running ones and leaves the batch.
    ~FitsAhead();
    FitsAhead(const FitsAhead&) = delete;
    FitsAhead& operator=(const FitsAhead&) = delete;

    // The recording thread has reached model id of the run: the progress is shown.
    void Reached(int id);

    struct Impl;
    struct Record;

  private:
    std::unique_ptr<Impl> impl_;
};

// The initial guesses of model id into p: the ones a task of the running batch found, else
// init(p) (which may throw as it always has).
void FindGuesses(InitFn init, int modelId, DATATYPE* p);

// The second start of a fit of block's model (SecondStart, nonlin/nlinreg.h): the one a task of
// the running batch computed after the first run the driver has just replayed, else
// SecondStart itself.
bool FindSecondStart(InitFn init, const MARQLEVDATA& block, DATATYPE* p);

// MARQLEV for the fit driver: the replay of the running batch's task for the same block, or
// MARQLEV itself (with the running batch's solver options).
int DriverMarqlev(MARQLEVDATA* data);

}  // namespace velmora
