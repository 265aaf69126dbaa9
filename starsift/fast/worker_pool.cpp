#include "starsift/fast/worker_pool.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <system_error>
#include <mutex>
#include <thread>
#include <vector>

namespace starsift {

namespace {

struct WorkerPool {
    std::mutex call_mutex;  // one RunOnWorkers at a time
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::thread> threads;
    std::shared_ptr<const std::function<void()>> job;  // while the caller's copy runs
    uint64_t generation = 0;                           // of the job RunOnWorkers runs or last ran
    bool accepting = false;                            // the caller's copy of the job still runs
    int32_t open_slots = 0;                            // copies of the job still to be started
    int32_t waiting = 0;                               // threads waiting for something to do
    // The question of the current job, for a pool thread to ask.
    std::function<int32_t()> question;
    uint64_t question_generation = 0;

    void Loop() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            ++waiting;
            wake.wait(lock, [&] { return open_slots > 0 || question; });
            --waiting;
            if (question) {
                const std::function<int32_t()> ask = std::move(question);
                question = nullptr;
                const uint64_t asked_for = question_generation;
                lock.unlock();
                const int32_t helpers = ask();
                lock.lock();
                Admit(asked_for, helpers);
                continue;
            }
            --open_slots;
            std::shared_ptr<const std::function<void()>> copy = job;
            lock.unlock();
            (*copy)();
            copy.reset();  // perhaps the last share of what the job holds
            lock.lock();
        }
    }

    // Under the lock: lets `helpers` copies of job `asked_for` start, when it still
    // runs, on waiting threads and on threads started for them; this thread is
    // about to wait again and counts as one.
    void Admit(uint64_t asked_for, int32_t helpers) {
        if (asked_for != generation || !accepting || helpers <= 0) return;
        open_slots = helpers;
        const int32_t wanted = int32_t(threads.size()) + std::max(0, helpers - waiting - 1);
        // A thread the system refuses means fewer helpers, not a failed search.
        try {
            while (int32_t(threads.size()) < wanted) threads.emplace_back([this] { Loop(); });
        } catch (const std::system_error&) {
        }
        wake.notify_all();
    }
};

// Never destroyed: at the end of the process its idle threads are waiting and
// simply end with it, instead of being woken and joined one by one.
WorkerPool& Pool() {
    static WorkerPool* const pool = new WorkerPool;
    return *pool;
}

}  // namespace

void RunOnWorkers(const std::function<int32_t()>& helpers, std::function<void()> job) {
    WorkerPool& p = Pool();
    std::lock_guard<std::mutex> call(p.call_mutex);
    const auto shared = std::make_shared<const std::function<void()>>(std::move(job));
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.job = shared;
        ++p.generation;
        p.accepting = true;
        p.open_slots = 0;
        p.question = helpers;
        p.question_generation = p.generation;
        // The thread that asks; without one the job runs here alone.
        try {
            if (p.threads.empty()) p.threads.emplace_back([&p] { p.Loop(); });
        } catch (const std::system_error&) {
            p.question = nullptr;
        }
    }
    p.wake.notify_one();
    (*shared)();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.accepting = false;
    p.open_slots = 0;
    p.question = nullptr;  // not asked yet: never asked
    p.job = nullptr;
}

}  // namespace starsift
