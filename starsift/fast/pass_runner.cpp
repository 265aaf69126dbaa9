#include "starsift/fast/pass_runner.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <mutex>
#include <thread>

#include "starsift/fast/worker_pool.h"

namespace starsift {

namespace {

constexpr uint64_t NO_MATCH = UINT64_MAX;

// Shared by the threads of a pass. A helper may still be inside a chunk when the
// pass has ended (it lost its processor there and the calling thread did that
// chunk itself): it owns a share of this and of the plan, and once `finished` is
// set it touches nothing else, hooks above all.
struct PassState {
    std::shared_ptr<const PassPlan> plan_owner;
    const PassPlan& plan;
    const PassHooks& hooks;  // only while !finished
    std::mutex mutex;
    bool finished = false;
    uint64_t next_chunk = 0;
    std::vector<uint64_t> out;         // chunks handed out and not yet done
    uint64_t prefix = 0;               // chunks below are all done
    std::vector<uint64_t> done_ahead;  // done chunks above the prefix
    uint64_t stop_bound = NO_MATCH;    // chunks starting here or later are not needed
    std::vector<uint64_t> best;        // per star: lowest matching visit order
    std::vector<uint8_t> settled;
    std::vector<int32_t> pending;    // matched, not yet settled
    std::vector<int32_t> unsettled;  // listed stars, settled ones dropped when a list is wanted
    int32_t unmatched = 0;           // listed stars without any match
    bool stopped = false;
    SearchProgress progress;

    PassState(std::shared_ptr<const PassPlan> p, const PassHooks& h)
        : plan_owner(std::move(p)), plan(*plan_owner), hooks(h) {}
};

void Settle(PassState& s, int32_t star) {
    s.settled[star] = 1;
    ++s.progress.stars_settled;
    if (s.best[star] != NO_MATCH) ++s.progress.stars_found;
    if (s.hooks.settled) s.hooks.settled(star, s.best[star] != NO_MATCH, s.best[star]);
}

// Under the lock: records a finished chunk and settles what it makes final (the
// first rule of pass_runner.h: a best match below the done prefix's end). A
// chunk done twice (by its thread and by the calling thread) counts once.
void FinishChunk(PassState& s, uint64_t c, const std::vector<ChunkMatch>& matches) {
    const auto it = std::find(s.out.begin(), s.out.end(), c);
    if (it == s.out.end()) return;
    s.out.erase(it);
    for (const ChunkMatch& m : matches) {
        uint64_t& b = s.best[m.star];
        if (b == NO_MATCH) {
            --s.unmatched;
            s.pending.push_back(m.star);
        }
        b = std::min(b, m.order);
    }
    s.progress.sectors_done += s.plan.ChunkStart(c + 1) - s.plan.ChunkStart(c);
    if (c == s.prefix) {
        ++s.prefix;
        for (bool advanced = true; advanced;) {
            advanced = false;
            auto it = std::find(s.done_ahead.begin(), s.done_ahead.end(), s.prefix);
            if (it != s.done_ahead.end()) {
                s.done_ahead.erase(it);
                ++s.prefix;
                advanced = true;
            }
        }
    } else {
        s.done_ahead.push_back(c);
    }
    const uint64_t frontier = s.plan.ChunkStart(s.prefix);
    size_t keep = 0;
    for (int32_t star : s.pending) {
        if (s.best[star] < frontier) Settle(s, star);
        else s.pending[keep++] = star;
    }
    s.pending.resize(keep);
    if (s.unmatched == 0) {
        uint64_t bound = 0;
        for (int32_t star : s.pending) bound = std::max(bound, s.best[star]);
        s.stop_bound = std::min(s.stop_bound, s.pending.empty() ? 0 : bound + 1);
    }
    if (s.hooks.progress) s.hooks.progress(s.progress);
}

// A chunk out on another thread that the pass still needs (it starts below the
// stop bound), or none.
bool NeededChunkOut(const PassState& s, uint64_t& c) {
    for (const uint64_t out : s.out)
        if (s.plan.ChunkStart(out) < s.stop_bound) {
            c = out;
            return true;
        }
    return false;
}

// Takes chunks until none is left. The calling thread (`caller`) then does the
// chunks still out on other threads itself, so that a thread that lost its
// processor in the middle of one never holds the pass up; it returns once every
// chunk the pass needs is done.
void Work(PassState& s, bool caller) {
    std::vector<int32_t> stars;
    std::vector<ChunkMatch> matches;
    for (;;) {
        uint64_t c;
        bool listed = false;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (s.finished) return;
            if (s.hooks.stop && s.hooks.stop()) s.stopped = true;
            if (s.stopped) return;
            if (s.next_chunk < s.plan.ChunkCount() && s.plan.ChunkStart(s.next_chunk) < s.stop_bound) {
                c = s.next_chunk++;
                s.out.push_back(c);
            } else if (!caller || !NeededChunkOut(s, c)) {
                return;
            }
            const uint64_t start = s.plan.ChunkStart(c);
            const size_t left = size_t(s.progress.stars_total - s.progress.stars_settled);
            if (s.plan.WantsStarList(left)) {
                if (s.unsettled.size() != left) {
                    size_t kept = 0;
                    for (int32_t star : s.unsettled)
                        if (!s.settled[star]) s.unsettled[kept++] = star;
                    s.unsettled.resize(kept);
                }
                listed = true;
                stars.clear();
                for (int32_t star : s.unsettled)
                    if (s.best[star] >= start) stars.push_back(star);
            }
        }
        matches.clear();
        s.plan.RunChunk(c, listed ? &stars : nullptr, matches);
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.finished) return;
        FinishChunk(s, c, matches);
    }
}

}  // namespace

int32_t WorkersFor(double nanoseconds, int32_t threads) {
    return int32_t(std::clamp(nanoseconds / NANOSECONDS_PER_WORKER, 1.0, double(std::max(threads, 1))));
}

bool RunPass(std::shared_ptr<const PassPlan> plan, int32_t star_count, const std::vector<int32_t>& stars,
             const ThreadCountFunction& threads, const PassHooks& hooks) {
    const auto shared = std::make_shared<PassState>(std::move(plan), hooks);
    PassState& s = *shared;
    s.best.assign(size_t(star_count), NO_MATCH);
    s.settled.assign(size_t(star_count), 0);
    s.unsettled = stars;
    std::sort(s.unsettled.begin(), s.unsettled.end());
    s.unmatched = int32_t(stars.size());
    s.progress.sectors_total = s.plan.ChunkStart(s.plan.ChunkCount());
    s.progress.stars_total = int32_t(stars.size());
    if (stars.empty()) return true;

    const double nanoseconds = s.plan.EstimatedNanoseconds();
    const int32_t chunks = int32_t(std::clamp<uint64_t>(s.plan.ChunkCount(), 1, uint64_t(INT32_MAX)));
    if (std::min(WorkersFor(nanoseconds, INT32_MAX), chunks) <= 1) {
        Work(s, true);
    } else {
        const std::thread::id caller = std::this_thread::get_id();
        RunOnWorkers(
            [threads, nanoseconds, chunks] { return std::min(WorkersFor(nanoseconds, threads()), chunks) - 1; },
            [shared, caller] { Work(*shared, std::this_thread::get_id() == caller); });
    }
    {
        // From here on a helper still inside a chunk leaves the pass alone.
        std::lock_guard<std::mutex> lock(s.mutex);
        s.finished = true;
    }
    if (s.stopped) return false;
    // Every chunk that could hold an earlier match is done: the rest is final (the
    // second rule of pass_runner.h).
    for (int32_t star : s.pending) Settle(s, star);
    for (int32_t star : stars)
        if (!s.settled[star]) Settle(s, star);
    if (hooks.progress) hooks.progress(s.progress);
    return true;
}

bool RunPass(std::shared_ptr<const PassPlan> plan, int32_t star_count, const std::vector<int32_t>& stars,
             int32_t threads, const PassHooks& hooks) {
    return RunPass(
        std::move(plan), star_count, stars, [threads] { return threads; }, hooks);
}

}  // namespace starsift
