#include "platform/threads.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace velmora {

namespace {

constexpr int kMaxThreads = 256;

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
// costs a wake-up, not a thread's start. A run is a Job on its caller's stack; helpers join it
// while it has places left and tasks not taken, and the caller works on it too, so a run inside
// a task (another Job) always progresses.
struct Job {
    const std::function<void(int)>* task = nullptr;
    int n = 0;
    std::atomic<int> next{0};
    int places = 0;  // helpers that may still join
    int inside = 0;  // helpers working on it
};

class Helpers {
  public:
    static Helpers& Get() {
        static Helpers helpers;
        return helpers;
    }

    void Run(int n, int threads, const std::function<void(int)>& task) {
        Job job;
        job.task = &task;
        job.n = n;
        job.places = std::min(threads, n) - 1;
        {
            const std::lock_guard lock(mutex_);
            while (static_cast<int>(threads_.size()) < std::min(job.places, kMaxThreads))
                threads_.emplace_back([this] { Serve(); });
            jobs_.push_back(&job);
        }
        work_.notify_all();
        for (int i = job.next.fetch_add(1); i < n; i = job.next.fetch_add(1)) task(i);
        std::unique_lock lock(mutex_);
        // No helper joins once the caller has taken the last task.
        std::erase(jobs_, &job);
        ended_.wait(lock, [&] { return job.inside == 0; });
    }

    ~Helpers() {
        {
            const std::lock_guard lock(mutex_);
            quit_ = true;
        }
        work_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

  private:
    void Serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            work_.wait(lock, [&] { return quit_ || !jobs_.empty(); });
            if (quit_) return;
            Job* job = jobs_.front();
            if (--job->places <= 0) jobs_.erase(jobs_.begin());
            ++job->inside;
            lock.unlock();
            for (int i = job->next.fetch_add(1); i < job->n; i = job->next.fetch_add(1)) (*job->task)(i);
            lock.lock();
            // The job's last use: its caller may return once inside is 0.
            if (--job->inside == 0) ended_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_, ended_;
    std::vector<Job*> jobs_;
    std::vector<std::thread> threads_;
    bool quit_ = false;
};

}  // namespace

void RunTasks(int n, int threads, const std::function<void(int)>& task) {
    if (n <= 0) return;
    if (threads <= 1 || n == 1) {
        for (int i = 0; i < n; ++i) task(i);
        return;
    }
    Helpers::Get().Run(n, threads, task);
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
        task_(i);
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
