#include "starsift/fast/pass_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

using starsift::ChunkMatch;
using starsift::PassHooks;
using starsift::PassPlan;
using starsift::RunPass;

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

Outcome RunScripted(const ScriptedPlan& plan, int32_t stars, int32_t threads) {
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
            ScriptedPlan plan(40, c.script);
            const Outcome out = RunScripted(plan, 3, threads);
            EXPECT_EQ(out.settled, c.first);
            EXPECT_EQ(out.settle_calls, 3);
            const std::set<uint64_t> ran = plan.Ran();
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
    ScriptedPlan plan(40, {{0, 2050}, {1, 3010}});
    std::vector<int32_t> listed{0, 1};
    PassHooks hooks;
    std::map<int32_t, std::set<uint64_t>> ran_at_settle;
    hooks.settled = [&](int32_t s, bool, uint64_t) { ran_at_settle[s] = plan.Ran(); };
    ASSERT_TRUE(RunPass(plan, 2, listed, 8, hooks));
    for (auto [star, last] : {std::pair<int32_t, uint64_t>{0, 20}, {1, 30}}) {
        for (uint64_t chunk = 0; chunk <= last; ++chunk) {
            EXPECT_TRUE(ran_at_settle[star].count(chunk)) << star << " " << chunk;
        }
    }
}

}  // namespace
