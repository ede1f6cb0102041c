#include "platform/threads.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace velmora {

namespace {

constexpr int kMaxThreads = 256;

// A pause in a loop that looks at another thread's work: the core's hint where there is one.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// The cgroup v2 folder of this process ("0::/path" in /proc/self/cgroup).
std::string OwnCgroupCpuMax() {
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("0::", 0) == 0) {
            std::ifstream max("/sys/fs/cgroup" + line.substr(3) + "/cpu.max");
            std::stringstream text;
            text << max.rdbuf();
            if (max) return text.str();
        }
    }
    std::ifstream root("/sys/fs/cgroup/cpu.max");
    std::stringstream text;
    text << root.rdbuf();
    return text.str();
}

bool ReadWhole(std::string_view s, long long& out) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

int CpusFromCpuMax(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) return 0;
    long long quota = 0, period = 0;
    if (!ReadWhole(text.substr(0, space), quota) || !ReadWhole(text.substr(space + 1), period)) return 0;
    if (quota <= 0 || period <= 0) return 0;
    const long long cpus = (quota + period - 1) / period;
    return static_cast<int>(std::clamp<long long>(cpus, 1, kMaxThreads));
}

int UsableCpuCount() {
    int cpus = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = CPU_COUNT(&set);
    if (cpus <= 0) cpus = static_cast<int>(std::thread::hardware_concurrency());
    if (const int quota = CpusFromCpuMax(OwnCgroupCpuMax()); quota > 0) cpus = std::min(cpus, quota);
    return std::clamp(cpus, 1, kMaxThreads);
}

PoolSize ChoosePoolSize(const char* envValue, int cpus) {
    PoolSize size;
    size.threads = std::clamp(cpus, 1, kMaxThreads);
    if (!envValue) return size;
    const std::string_view text(envValue);
    long long n = 0;
    if (ReadWhole(text, n) && n >= 1 && n <= kMaxThreads) {
        size.threads = static_cast<int>(n);
        return size;
    }
    size.warning = "velmora: VELMORA_THREADS=\"" + std::string(text.substr(0, 40)) +
                   "\" is not a whole number from 1 to 256; using " + std::to_string(size.threads) +
                   (size.threads == 1 ? " thread" : " threads");
    return size;
}

int PoolThreads() {
    static const int threads = [] {
        const PoolSize size = ChoosePoolSize(std::getenv("VELMORA_THREADS"), UsableCpuCount());
        if (!size.warning.empty()) std::fprintf(stderr, "%s\n", size.warning.c_str());
        return size.threads;
    }();
    return threads;
}

namespace {

// The helper threads of RunTasks, started on first use and kept for the process: a run of tasks
// costs a wake-up, not a thread's start. A run is a Job on its caller's stack; the caller hands
// it to idle helpers (each has a slot of its own, so joining takes no lock) and works on it too,
// taking tasks from one counter: a run whose helpers are all busy elsewhere (a run inside a task
// of another run) still progresses on its caller alone.
//
// The runs of one fit follow each other within microseconds, and waking a sleeping thread takes
// tens of them: a helper that has ended its work, and a caller waiting for its helpers, look for
// a while before they sleep.
struct Job {
    const std::function<void(int)>* task = nullptr;
    std::atomic<bool>* ended = nullptr;  // per task, where the caller takes results in order
    int n = 0;
    std::atomic<int> next{0};
    std::atomic<int> inside{0};  // helpers handed the job that have not ended their part
};

// The threads working on pool work at this moment (TasksAhead's threads while they run a task,
// helpers while they hold a job), and whether this thread is one of them: a run hands work only
// to as many helpers as its pool size leaves CPUs, so a batch whose tasks keep every CPU busy
// runs its fits' chunks on their own threads, and the chunks take the CPUs the batch leaves.
std::atomic<int> working{0};
thread_local bool isWorking = false;

// The calling thread counts as working while the guard lives.
class Working {
  public:
    Working() : was_(isWorking) {
        if (!was_) working.fetch_add(1, std::memory_order_relaxed);
        isWorking = true;
    }
    ~Working() {
        isWorking = was_;
        if (!was_) working.fetch_sub(1, std::memory_order_relaxed);
    }
    Working(const Working&) = delete;
    Working& operator=(const Working&) = delete;

  private:
    bool was_;
};

constexpr auto kLookBeforeSleeping = std::chrono::microseconds(200);
constexpr int kOrderedOnStack = 64;

// Waits until ready() holds, looking for kLookBeforeSleeping before it blocks on cv; whoever
// makes ready() hold takes the mutex before notifying cv.
template <class Ready>
void LookThenWait(std::mutex& mutex, std::condition_variable& cv, const Ready& ready) {
    const auto until = std::chrono::steady_clock::now() + kLookBeforeSleeping;
    for (int k = 0; !ready(); ++k) {
        if ((k & 63) == 63) {
            if (std::chrono::steady_clock::now() > until) {
                std::unique_lock lock(mutex);
                cv.wait(lock, ready);
                return;
            }
            // Where threads outnumber the CPUs, the one that is looked for may need this one's.
            std::this_thread::yield();
        }
        CpuRelax();
    }
}

class Helpers {
  public:
    static Helpers& Get() {
        static Helpers helpers;
        return helpers;
    }

    void Run(int n, int threads, const std::function<void(int)>& task, const std::function<void(int)>* take) {
        Job job;
        job.task = &task;
        job.n = n;
        // The ended flags of an ordered run: on the stack for runs of up to kOrderedOnStack tasks.
        std::array<std::atomic<bool>, kOrderedOnStack> onStack{};
        std::unique_ptr<std::atomic<bool>[]> onHeap;
        if (take) {
            if (n > kOrderedOnStack)
                onHeap = std::make_unique<std::atomic<bool>[]>(static_cast<std::size_t>(n));
            job.ended = onHeap ? onHeap.get() : onStack.data();
        }
        std::atomic<bool>* const ended = job.ended;
        // The CPUs of the pool that no other pool work takes; the caller works on the run too.
        const Working caller;
        const int spare = threads - working.load(std::memory_order_relaxed);
        int wanted = std::min({threads - 1, n - 1, kMaxThreads, spare});
        for (int h = 0; wanted > 0 && h < count_.load(std::memory_order_acquire); ++h)
            wanted -= Hand(*helpers_[static_cast<std::size_t>(h)], job);
        // More helpers only up to the largest pool asked for: runs at the same time share them.
        if (wanted > 0) {
            const std::lock_guard lock(starting_);
            for (int h = count_.load(std::memory_order_relaxed);
                 wanted > 0 && h < std::min(threads - 1, kMaxThreads);
                 ++h) {
                auto helper = std::make_unique<Helper>();
                Hand(*helper, job);
                helper->thread = std::thread([this, self = helper.get()] { Serve(*self); });
                helpers_[static_cast<std::size_t>(h)] = std::move(helper);
                count_.store(h + 1, std::memory_order_release);
                --wanted;
            }
        }
        if (take) {
            // Takes each result as soon as its task has ended, working on tasks not yet
            // started while the next one runs elsewhere.
            for (int taken = 0, looked = 0; taken < n;) {
                if (ended[taken].load(std::memory_order_acquire)) {
                    (*take)(taken++);
                } else if (job.next.load(std::memory_order_relaxed) < n) {
                    if (const int i = job.next.fetch_add(1); i < n) {
                        task(i);
                        ended[i].store(true, std::memory_order_relaxed);
                    }
                } else if ((++looked & 63) == 0) {
                    // The helper at it may be waiting for this CPU.
                    std::this_thread::yield();
                } else {
                    CpuRelax();
                }
            }
        } else {
            for (int i = job.next.fetch_add(1); i < n; i = job.next.fetch_add(1)) task(i);
        }
        LookThenWait(ended_mutex_, ended_, [&] { return job.inside.load(std::memory_order_acquire) == 0; });
    }

    ~Helpers() {
        for (int h = 0; h < count_.load(std::memory_order_acquire); ++h) {
            Helper& helper = *helpers_[static_cast<std::size_t>(h)];
            {
                const std::lock_guard lock(helper.mutex);
                helper.slot.store(&quit_, std::memory_order_release);
            }
            helper.handed.notify_one();
        }
        for (int h = 0; h < count_.load(std::memory_order_acquire); ++h)
            helpers_[static_cast<std::size_t>(h)]->thread.join();
    }

  private:
    struct Helper {
        std::atomic<Job*> slot{nullptr};  // the job handed to it; nullptr while idle
        std::mutex mutex;
        std::condition_variable handed;
        std::thread thread;
    };

    // Hands job to helper if it is idle; true when it took it.
    static bool Hand(Helper& helper, Job& job) {
        Job* idle = nullptr;
        if (helper.slot.load(std::memory_order_relaxed) != nullptr) return false;
        job.inside.fetch_add(1, std::memory_order_relaxed);
        {
            const std::lock_guard lock(helper.mutex);
            if (!helper.slot.compare_exchange_strong(idle, &job, std::memory_order_acq_rel)) {
                job.inside.fetch_sub(1, std::memory_order_relaxed);
                return false;
            }
        }
        // Counted from here, so that runs at the same time see it at once; the helper uncounts it.
        working.fetch_add(1, std::memory_order_relaxed);
        helper.handed.notify_one();
        return true;
    }

    void Serve(Helper& self) {
        for (;;) {
            LookThenWait(self.mutex, self.handed, [&] {
                return self.slot.load(std::memory_order_acquire) != nullptr;
            });
            Job& job = *self.slot.load(std::memory_order_acquire);
            if (&job == &quit_) return;
            isWorking = true;
            for (int i = job.next.fetch_add(1); i < job.n; i = job.next.fetch_add(1)) {
                (*job.task)(i);
                if (job.ended) job.ended[i].store(true, std::memory_order_release);
            }
            isWorking = false;
            working.fetch_sub(1, std::memory_order_relaxed);
            // Idle again, unless the process is ending meanwhile.
            Job* mine = &job;
            self.slot.compare_exchange_strong(mine, nullptr, std::memory_order_acq_rel);
            // The job's last use: its caller may return, and the job end, once inside is 0.
            if (job.inside.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                const std::lock_guard lock(ended_mutex_);
                ended_.notify_all();
            }
        }
    }

    Job quit_;  // handed to every helper when the process ends
    std::array<std::unique_ptr<Helper>, kMaxThreads> helpers_;
    std::atomic<int> count_{0};
    std::mutex starting_;  // one caller starts helpers at a time
    std::mutex ended_mutex_;
    std::condition_variable ended_;
};

}  // namespace

void RunTasks(int n, int threads, const std::function<void(int)>& task) {
    if (n <= 0) return;
    if (threads <= 1 || n == 1) {
        for (int i = 0; i < n; ++i) task(i);
        return;
    }
    Helpers::Get().Run(n, threads, task, nullptr);
}

void RunTasksInOrder(int n,
                     int threads,
                     const std::function<void(int)>& task,
                     const std::function<void(int)>& take) {
    if (n <= 0) return;
    if (threads <= 1 || n == 1) {
        for (int i = 0; i < n; ++i) {
            task(i);
            take(i);
        }
        return;
    }
    Helpers::Get().Run(n, threads, task, &take);
}

TasksAhead::TasksAhead(int n, int threads, std::function<void(int)> task)
    : task_(std::move(task)), state_(static_cast<std::size_t>(std::max(n, 0)), 0) {
    const int count = std::clamp(threads, 1, std::max(n, 1));
    threads_.reserve(static_cast<std::size_t>(count));
    for (int t = 0; t < count && n > 0; ++t) threads_.emplace_back([this] { Work(); });
}

TasksAhead::~TasksAhead() {
    Stop();
    for (std::thread& t : threads_) t.join();
}

void TasksAhead::Work() {
    std::unique_lock lock(mutex_);
    while (!stopped_ && next_ < static_cast<int>(state_.size())) {
        const int i = next_++;
        state_[static_cast<std::size_t>(i)] = 1;
        lock.unlock();
        {
            const Working counted;
            task_(i);
        }
        lock.lock();
        state_[static_cast<std::size_t>(i)] = 2;
        ended_.notify_all();
    }
}

bool TasksAhead::Wait(int i, const std::function<void()>& poll, int pollMs) {
    std::unique_lock lock(mutex_);
    const auto k = static_cast<std::size_t>(i);
    // A wait begins with a hand-off, then one every pollMs.
    for (bool first = true;; first = false) {
        if (state_[k] == 2) return true;
        if (state_[k] == 0 && stopped_) return false;
        if (!first && ended_.wait_for(lock, std::chrono::milliseconds(pollMs), [&] {
                return state_[k] == 2 || (state_[k] == 0 && stopped_);
            }))
            continue;
        if (poll) {
            lock.unlock();
            poll();
            lock.lock();
        }
    }
}

void TasksAhead::Stop() {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    ended_.notify_all();
}

bool TasksAhead::Stopped() const {
    const std::lock_guard lock(mutex_);
    return stopped_;
}

std::vector<int> TasksAhead::Running() const {
    const std::lock_guard lock(mutex_);
    std::vector<int> running;
    for (std::size_t k = 0; k < state_.size(); ++k)
        if (state_[k] == 1) running.push_back(static_cast<int>(k));
    return running;
}

}  // namespace velmora
