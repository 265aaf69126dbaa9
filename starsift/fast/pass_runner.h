// One pass over a scan box for many stars at once. The box is cut into chunks that
// follow the visit order (chunk c covers the visit orders ChunkStart(c) up to
// ChunkStart(c + 1)); worker threads take chunks in that order, each chunk reports
// the matches it saw, and the merge keeps for every star the match with the lowest
// visit order.
//
// When a star's result is final (PassHooks::settled is called for it):
//   - a star with a match at visit order m, once every chunk up to the one holding
//     m is done: the done chunks from chunk 0 on form the done prefix, and a star
//     is final once its best match lies below the prefix's end (the frontier),
//     since any earlier match would lie in a chunk already merged;
//   - every star not yet final when the pass ends without a stop: a matched one
//     because chunks are left out only once every star has a match and only when
//     they start after the latest of them, so none left out could hold an earlier
//     one; a star without a match as not found, the whole box having been covered.
// A stop (PassHooks::stop) hands out no further chunk; stars not final by then are
// never settled. The fast engine adds one case before the pass (batch_search.h):
// an identifier no sector can match is final at once, not found.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "starsift/search/match_window.h"
#include "starsift/fast/search_box.h"

namespace starsift {

struct ChunkMatch {
    int32_t star = 0;
    uint64_t order = 0;  // visit order of the matching sector
};

struct SearchProgress {
    uint64_t sectors_done = 0;  // sectors of the box covered by finished chunks
    uint64_t sectors_total = 0;
    int32_t stars_found = 0;  // settled and found
    int32_t stars_settled = 0;
    int32_t stars_total = 0;
};

struct PassHooks {
    // A star's result is final: called once per star, never concurrently.
    std::function<void(int32_t star, bool found, uint64_t order)> settled;
    std::function<void(const SearchProgress&)> progress;  // after every chunk, never concurrently
    std::function<bool()> stop;                           // true: hand out no further chunk; asked before every chunk
};

class PassPlan {
public:
    virtual ~PassPlan() = default;
    virtual uint64_t ChunkCount() const = 0;
    // Visit order of the first sector of chunk c; ChunkStart(ChunkCount()) is the
    // number of sectors in the box.
    virtual uint64_t ChunkStart(uint64_t c) const = 0;
    // Whether RunChunk wants the list of stars that may still match, when that many
    // are left; without it the chunk is run for every star of the pass.
    virtual bool WantsStarList(size_t left) const = 0;
    // Evaluates chunk c for the stars listed (null: every star of the pass) and
    // appends every match it sees; it may append matches that come too late.
    virtual void RunChunk(uint64_t c, const std::vector<int32_t>* stars, std::vector<ChunkMatch>& matches) const = 0;
    // Rough cost of the whole pass in nanoseconds on one core.
    virtual double EstimatedNanoseconds() const = 0;
};

// Threads a pass of this cost in nanoseconds on one core runs on, with `threads`
// at hand: one more for every NANOSECONDS_PER_WORKER of work, at least one. Below
// that much work a thread costs more to set going than it saves.
constexpr double NANOSECONDS_PER_WORKER = 50000.0;
int32_t WorkersFor(double nanoseconds, int32_t threads);

// The threads a pass may use. Asked on a pool thread while the pass already runs
// on the calling thread (worker_pool.h), and only for a pass worth more than one
// thread; it may be called after the pass has ended, so it must hold what it
// needs itself.
using ThreadCountFunction = std::function<int32_t()>;

// Runs the pass for the stars listed (numbers below star_count) on WorkersFor its
// estimate threads (never more than it has chunks): on the calling thread at
// once, joined by the others as soon as `threads` has answered. Once no chunk is
// left to hand out, the calling thread does the chunks still out on other threads
// itself, whichever finishes first counting, so a thread that lost its processor
// in the middle of one never holds the pass's end; such a thread may still be in
// the plan after RunPass has returned, which is why the plan is shared. Stars not
// listed are not searched. Returns false when stopped before every listed star
// settled.
bool RunPass(std::shared_ptr<const PassPlan> plan, int32_t star_count, const std::vector<int32_t>& stars,
             const ThreadCountFunction& threads, const PassHooks& hooks);
bool RunPass(std::shared_ptr<const PassPlan> plan, int32_t star_count, const std::vector<int32_t>& stars,
             int32_t threads, const PassHooks& hooks);

}  // namespace starsift
