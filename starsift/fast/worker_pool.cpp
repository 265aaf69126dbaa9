#include "starsift/fast/worker_pool.h"

#include <algorithm>
#include <condition_variable>
#include <system_error>
#include <mutex>
#include <thread>
#include <vector>

namespace starsift {

namespace {

struct WorkerPool {
    std::mutex call_mutex;  // one RunOnWorkers at a time
    std::mutex mutex;
    std::condition_variable wake, idle;
    std::vector<std::thread> threads;
    const std::function<void()>* job = nullptr;
    int32_t open_slots = 0;  // copies of the job still to be started
    int32_t running = 0;

    void Loop() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return open_slots > 0; });
            --open_slots;
            ++running;
            const std::function<void()>* j = job;
            lock.unlock();
            (*j)();
            lock.lock();
            if (--running == 0) idle.notify_all();
        }
    }
};

// Never destroyed: at the end of the process its idle threads are waiting and
// simply end with it, instead of being woken and joined one by one.
WorkerPool& Pool() {
    static WorkerPool* const pool = new WorkerPool;
    return *pool;
}

}  // namespace

void RunOnWorkers(int32_t helpers, const std::function<void()>& job) {
    WorkerPool& p = Pool();
    std::lock_guard<std::mutex> call(p.call_mutex);
    if (helpers > 0) {
        std::lock_guard<std::mutex> lock(p.mutex);
        // A thread the system refuses means fewer helpers, not a failed search.
        try {
            while (int32_t(p.threads.size()) < helpers) p.threads.emplace_back([&p] { p.Loop(); });
        } catch (const std::system_error&) {
        }
        p.job = &job;
        p.open_slots = std::min(helpers, int32_t(p.threads.size()));
    }
    p.wake.notify_all();
    job();
    std::unique_lock<std::mutex> lock(p.mutex);
    p.open_slots = 0;
    p.idle.wait(lock, [&] { return p.running == 0; });
}

}  // namespace starsift
