#include "starsift/fast/pass_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <thread>

using starsift::ChunkMatch;
using starsift::PassHooks;
using starsift::PassPlan;
using starsift::RunPass;
using starsift::ThreadCountFunction;

namespace {

constexpr uint64_t CHUNK = 100;
constexpr uint64_t NONE = UINT64_MAX;

// Chunk c covers visit orders [100c, 100c + 100) and reports the scripted matches
// that lie in it, in the scripted (not sorted) order, after a random delay so
// that chunks finish out of order on several threads.
class ScriptedPlan : public PassPlan {
public:
    ScriptedPlan(uint64_t chunks, std::multimap<int32_t, uint64_t> script) : chunks_(chunks), script_(script) {}
    uint64_t ChunkCount() const override { return chunks_; }
    uint64_t ChunkStart(uint64_t c) const override { return c * CHUNK; }
    double EstimatedNanoseconds() const override { return 1e9; }
    bool WantsStarList(size_t) const override { return true; }
    void RunChunk(uint64_t c, const std::vector<int32_t>* stars, std::vector<ChunkMatch>& matches) const override {
        thread_local std::mt19937 rng(uint32_t(std::hash<std::thread::id>()(std::this_thread::get_id())));
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 300));
        for (int32_t s : *stars)
            for (auto [it, end] = script_.equal_range(s); it != end; ++it)
                if (it->second / CHUNK == c) matches.push_back({s, it->second});
        std::lock_guard<std::mutex> lock(mutex_);
        ran_.insert(c);
    }
    std::set<uint64_t> Ran() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return ran_;
    }

private:
    uint64_t chunks_;
    std::multimap<int32_t, uint64_t> script_;
    mutable std::mutex mutex_;
    mutable std::set<uint64_t> ran_;
};

struct Outcome {
    std::map<int32_t, uint64_t> settled;  // star -> order (NONE: not found)
    int32_t settle_calls = 0;
};

Outcome RunScripted(const std::shared_ptr<const ScriptedPlan>& plan, int32_t stars, int32_t threads) {
    Outcome out;
    PassHooks hooks;
    hooks.settled = [&](int32_t s, bool found, uint64_t order) {
        ++out.settle_calls;
        out.settled[s] = found ? order : NONE;
    };
    std::vector<int32_t> listed;
    for (int32_t s = 0; s < stars; ++s) listed.push_back(s);
    EXPECT_TRUE(RunPass(plan, stars, listed, threads, hooks));
    return out;
}

struct PassCase {
    const char* name;
    std::multimap<int32_t, uint64_t> script;
    std::map<int32_t, uint64_t> first;  // expected first match per star
    uint64_t last_chunk_needed;         // every chunk up to here must run
    bool stops_early;                   // and none after it
};

TEST(RunPass, KeepsTheFirstMatchInVisitOrderAndStopsWhenAllAreSettled) {
    const PassCase cases[] = {
        {"later matches of one chunk reported first, one star never found",
         {{0, 3950}, {0, 1250}, {0, 1210}, {0, 1205}, {1, 499}, {1, 450}},
         {{0, 1205}, {1, 450}, {2, NONE}},
         39,
         false},
        {"every star found: chunks after the last first match are not run",
         {{0, 1250}, {0, 1205}, {0, 3950}, {1, 450}, {2, 0}},
         {{0, 1205}, {1, 450}, {2, 0}},
         12,
         true},
        {"a match in the very last sector",
         {{0, 3999}, {1, 7}, {2, 3998}, {2, 3999}},
         {{0, 3999}, {1, 7}, {2, 3998}},
         39,
         true},
    };
    for (const PassCase& c : cases) {
        for (int32_t threads : {1, 6}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            const auto plan = std::make_shared<ScriptedPlan>(40, c.script);
            const Outcome out = RunScripted(plan, 3, threads);
            EXPECT_EQ(out.settled, c.first);
            EXPECT_EQ(out.settle_calls, 3);
            const std::set<uint64_t> ran = plan->Ran();
            for (uint64_t chunk = 0; chunk <= c.last_chunk_needed; ++chunk) EXPECT_TRUE(ran.count(chunk)) << chunk;
            // On one thread no chunk after the last needed one is started; on more,
            // later chunks may already be out when that bound becomes known.
            if (c.stops_early && threads == 1) {
                EXPECT_EQ(*ran.rbegin(), c.last_chunk_needed);
            }
        }
    }
}

// A found star is settled only once every chunk before its match is done: at that
// moment no chunk that could hold an earlier sector is still out.
TEST(RunPass, SettlesAFoundStarOnlyAfterEveryEarlierChunk) {
    const auto plan = std::make_shared<ScriptedPlan>(40, std::multimap<int32_t, uint64_t>{{0, 2050}, {1, 3010}});
    std::vector<int32_t> listed{0, 1};
    PassHooks hooks;
    std::map<int32_t, std::set<uint64_t>> ran_at_settle;
    hooks.settled = [&](int32_t s, bool, uint64_t) { ran_at_settle[s] = plan->Ran(); };
    ASSERT_TRUE(RunPass(plan, 2, listed, 8, hooks));
    for (auto [star, last] : {std::pair<int32_t, uint64_t>{0, 20}, {1, 30}}) {
        for (uint64_t chunk = 0; chunk <= last; ++chunk) {
            EXPECT_TRUE(ran_at_settle[star].count(chunk)) << star << " " << chunk;
        }
    }
}

// A pass of many chunks that records the thread of each and calls at_chunk(c)
// before running chunk c.
class ThreadRecordingPlan : public PassPlan {
public:
    explicit ThreadRecordingPlan(uint64_t chunks) : chunks_(chunks) {}
    uint64_t ChunkCount() const override { return chunks_; }
    uint64_t ChunkStart(uint64_t c) const override { return c * CHUNK; }
    double EstimatedNanoseconds() const override { return 1e9; }  // worth many threads
    bool WantsStarList(size_t) const override { return true; }
    void RunChunk(uint64_t c, const std::vector<int32_t>*, std::vector<ChunkMatch>&) const override {
        if (at_chunk) at_chunk(c);
        std::lock_guard<std::mutex> lock(mutex_);
        threads_.insert(std::this_thread::get_id());
        chunks_done_.insert(c);
        ++chunks_run_;
    }
    std::set<std::thread::id> Threads() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_;
    }
    uint64_t ChunksRun() const {  // counting a chunk run twice twice
        std::lock_guard<std::mutex> lock(mutex_);
        return chunks_run_;
    }
    uint64_t ChunksDone() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return chunks_done_.size();
    }
    std::function<void(uint64_t)> at_chunk;

private:
    uint64_t chunks_;
    mutable std::mutex mutex_;
    mutable std::set<std::thread::id> threads_;
    mutable std::set<uint64_t> chunks_done_;
    mutable uint64_t chunks_run_ = 0;
};

// Something a thread waits for, at most a long while (so that a fault shows as a
// failed check, not a test that never ends).
struct Latch {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    void Open() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        changed.notify_all();
    }
    bool Wait() {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [this] { return open; });
    }
};

bool RunRecorded(const std::shared_ptr<const ThreadRecordingPlan>& plan, const ThreadCountFunction& threads) {
    const std::vector<int32_t> listed{0};
    return RunPass(plan, 1, listed, threads, PassHooks{});
}

// However much work a pass has, it runs on no more threads than the count it is
// given: one means the calling thread alone.
TEST(RunPass, RunsOnNoMoreThreadsThanItsCount) {
    for (int32_t threads : {1, 2, 3}) {
        SCOPED_TRACE(threads);
        const auto plan = std::make_shared<ThreadRecordingPlan>(400);
        ASSERT_TRUE(RunRecorded(plan, [threads] { return threads; }));
        EXPECT_EQ(plan->ChunksDone(), 400u);
        EXPECT_LE(plan->Threads().size(), size_t(threads));
        if (threads == 1) {
            EXPECT_EQ(plan->Threads(), std::set<std::thread::id>{std::this_thread::get_id()});
        }
    }
}

// The calling thread works through the pass while the count is still being
// learned: here the count is asked for while chunk 0 runs and only comes once the
// last chunk has begun, and a pass that waited for it first would never get there.
TEST(RunPass, TheCallingThreadDoesNotWaitForTheCount) {
    const auto plan = std::make_shared<ThreadRecordingPlan>(50);
    auto asked = std::make_shared<Latch>(), last_chunk = std::make_shared<Latch>();
    auto answered = std::make_shared<Latch>();
    plan->at_chunk = [asked, last_chunk](uint64_t c) {
        if (c == 0) asked->Wait();
        if (c == 49) last_chunk->Open();
    };
    auto waited = std::make_shared<bool>(false);
    ASSERT_TRUE(RunRecorded(plan, [asked, last_chunk, waited, answered] {
        asked->Open();
        *waited = last_chunk->Wait();
        answered->Open();
        return 4;
    }));
    ASSERT_TRUE(answered->Wait());
    EXPECT_TRUE(*waited) << "the count was asked for before the pass began";
    EXPECT_EQ(plan->ChunksRun(), 50u);
    EXPECT_EQ(plan->Threads(), std::set<std::thread::id>{std::this_thread::get_id()});
}

// A count that comes after its pass has ended starts nothing: the pass's plan is
// never called again, and the next pass runs as usual.
TEST(RunPass, ACountThatComesTooLateStartsNothing) {
    const auto first = std::make_shared<ThreadRecordingPlan>(20);
    auto asked = std::make_shared<Latch>(), release = std::make_shared<Latch>();
    auto answered = std::make_shared<Latch>();
    first->at_chunk = [asked](uint64_t c) {
        if (c == 0) asked->Wait();
    };
    ASSERT_TRUE(RunRecorded(first, [asked, release, answered] {
        asked->Open();
        release->Wait();
        answered->Open();
        return 8;
    }));
    EXPECT_EQ(first->ChunksRun(), 20u);
    release->Open();
    ASSERT_TRUE(answered->Wait());
    const auto second = std::make_shared<ThreadRecordingPlan>(200);
    ASSERT_TRUE(RunRecorded(second, [] { return 2; }));
    EXPECT_EQ(second->ChunksDone(), 200u);
    EXPECT_EQ(first->ChunksRun(), 20u);
}

// A helper that stops in the middle of a chunk (here: blocked until the pass has
// returned) does not hold the pass's end: the calling thread does that chunk
// itself, and the match it holds is the star's result.
class StallingPlan : public PassPlan {
public:
    StallingPlan(std::thread::id caller, std::shared_ptr<Latch> in_chunk, std::shared_ptr<Latch> release)
        : caller_(caller), in_chunk_(std::move(in_chunk)), release_(std::move(release)) {}
    uint64_t ChunkCount() const override { return 50; }
    uint64_t ChunkStart(uint64_t c) const override { return c * CHUNK; }
    double EstimatedNanoseconds() const override { return 1e9; }
    bool WantsStarList(size_t) const override { return true; }
    void RunChunk(uint64_t c, const std::vector<int32_t>* stars, std::vector<ChunkMatch>& matches) const override {
        bool stall = false, wait = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (std::this_thread::get_id() != caller_) {
                stall = stalled_ == NONE;
                if (stall) stalled_ = c;
            } else {
                wait = !caller_waited_;
                caller_waited_ = true;
            }
        }
        if (wait) in_chunk_->Wait();  // the caller's first chunk waits for the helper to be in one
        if (stall) {
            in_chunk_->Open();
            const bool released = release_->Wait();
            std::lock_guard<std::mutex> lock(mutex_);
            released_ = released;
            if (!stars->empty()) matches.push_back({0, c * CHUNK + 7});
            done_.Open();
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (c == stalled_ && !stars->empty()) matches.push_back({0, c * CHUNK + 7});
    }
    // Waits for the stalled helper to leave its chunk; whether it was released
    // (rather than giving up waiting).
    bool HelperReleased() const {
        if (!done_.Wait()) return false;
        std::lock_guard<std::mutex> lock(mutex_);
        return released_;
    }
    uint64_t Stalled() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return stalled_;
    }

private:
    const std::thread::id caller_;
    const std::shared_ptr<Latch> in_chunk_, release_;
    mutable std::mutex mutex_;
    mutable uint64_t stalled_ = NONE;
    mutable bool released_ = false, caller_waited_ = false;
    mutable Latch done_;
};

TEST(RunPass, AHelperStoppedInAChunkDoesNotHoldTheEnd) {
    auto in_chunk = std::make_shared<Latch>(), release = std::make_shared<Latch>();
    const auto plan = std::make_shared<StallingPlan>(std::this_thread::get_id(), in_chunk, release);
    std::map<int32_t, uint64_t> settled;
    PassHooks hooks;
    hooks.settled = [&](int32_t s, bool found, uint64_t order) { settled[s] = found ? order : NONE; };
    const std::vector<int32_t> listed{0};
    ASSERT_TRUE(RunPass(plan, 1, listed, 2, hooks));
    release->Open();
    ASSERT_NE(plan->Stalled(), NONE) << "no helper took a chunk";
    EXPECT_TRUE(plan->HelperReleased()) << "the pass waited for the stalled helper";
    EXPECT_EQ(settled, (std::map<int32_t, uint64_t>{{0, plan->Stalled() * CHUNK + 7}}));
}

}  // namespace
