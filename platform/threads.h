// Threads for independent work: the size of the pool from the CPUs this process may use, and a
// small pool that runs n tasks and waits for all of them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velmora {

// The CPUs a cgroup v2 "cpu.max" text allows ("QUOTA PERIOD", quota / period rounded up, at least
// 1); 0 when it sets no limit ("max ...") or cannot be read.
int CpusFromCpuMax(std::string_view text);

// The CPUs this process may run on: its affinity set (sched_getaffinity), capped by the cgroup's
// cpu.max quota where one is set; hardware_concurrency() knows neither. At least 1.
int UsableCpuCount();

// The pool size for a run: the value of VELMORA_THREADS when it is a whole number from 1 to 256
// (1 runs everything on the calling thread, as before there was a pool), else `cpus`. A value
// that is set but unusable (0, negative, text, too large) leaves a warning naming it.
struct PoolSize {
    int threads = 1;
    std::string warning;  // empty when the value was usable or not set
};
PoolSize ChoosePoolSize(const char* envValue, int cpus);

// The pool size of this process: ChoosePoolSize(getenv("VELMORA_THREADS"), UsableCpuCount()),
// decided once; the warning, if any, is written to standard error once.
int PoolThreads();

// Runs task(0) .. task(n - 1), each exactly once, on up to `threads` threads (the calling thread
// among them) and returns when all have ended. Tasks must not throw: each keeps its own result
// and its own failure. With threads <= 1 or n <= 1 the tasks run in order on the calling thread.
// Each thread has its own floating-point status, so a task clears and tests its own.
void RunTasks(int n, int threads, const std::function<void(int)>& task);

// RunTasks whose results the calling thread takes in order while later tasks run: take(0) ..
// take(n - 1) on the calling thread, each once task i has ended (the caller works on tasks not
// yet started meanwhile). Neither may throw.
void RunTasksInOrder(int n,
                     int threads,
                     const std::function<void(int)>& task,
                     const std::function<void(int)>& take);

// Tasks computed ahead of the thread that takes their results: task(0) .. task(n - 1) start in
// ascending order on `threads` threads of their own while the owner goes on with its work and
// waits for each result where it needs it. Tasks must not throw. The destructor starts no further
// task and waits for the running ones.
class TasksAhead {
  public:
    TasksAhead(int n, int threads, std::function<void(int)> task);
    ~TasksAhead();
    TasksAhead(const TasksAhead&) = delete;
    TasksAhead& operator=(const TasksAhead&) = delete;

    // Waits until task i has ended, calling poll about every pollMs milliseconds meanwhile (on
    // the calling thread, the lock released). False when the task never started (after Stop).
    bool Wait(int i, const std::function<void()>& poll, int pollMs = 50);
    // No task starts any more; running tasks may look at Stopped() to end early.
    void Stop();
    bool Stopped() const;
    // The tasks running at this moment, in ascending order.
    std::vector<int> Running() const;

  private:
    void Work();

    std::function<void(int)> task_;
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    std::vector<unsigned char> state_;  // 0 waiting, 1 running, 2 ended
    int next_ = 0;
    bool stopped_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace velmora
