// Rank 0's side of a STARSIFT run over the ranks of an MPI job: the search of one
// batch of the walk's stars (SearchSectorsBatch's contract, batch_search.h) spread
// over every rank, rank 0 included. The box is cut into runs of X slabs
// (slab_search.h) handed out on demand, each with the stars that have no match in
// an earlier run yet: a rank that is free gets the next run, searches it with all
// its threads and sends the results back; rank 0 searches runs of its own on a
// thread beside the one that talks to the ranks. Cutting the box rather than the
// stars keeps the work of a sector done once for all stars, as in one process,
// and stars found early drop out of the runs after. Results are settled on rank 0
// one at a time as they become final, so the walk writes the files and prints
// its lines as in one process.
//
// Only the calling thread uses MPI (MPI_THREAD_FUNNELED is enough). A stop ends
// the search at once: runs still out are dropped (their stars stay as a failed
// search leaves them, which a later run searches again), and rank 0's own run
// ends before its next part of the box. A rank that fails (an error MPI returns
// with MPI_ERRORS_RETURN, or a rank that reports it cannot search) ends the search
// the same way, and Failure() then names it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "starsift/fast/batch_search.h"

namespace starsift {

// Message tags between rank 0 and the others.
constexpr int TAG_BATCH = 1;    // rank 0 to a rank: a batch to search
constexpr int TAG_RESULTS = 2;  // a rank to rank 0: the results of its batch
constexpr int TAG_END = 3;      // rank 0 to a rank: the run has ended; drop any batch in hand
constexpr int TAG_FAILED = 4;   // a rank to rank 0: it cannot search (the text says why)

class RankSearch {
public:
    explicit RankSearch(int32_t ranks) : ranks_(ranks) {}
    bool Search(const ScanBox& box, const double* star_ids, int32_t count, starsift::SearchResult* results,
                const starsift::BatchOptions& options, const starsift::BatchHooks& hooks);
    // Ends every other rank's loop; called once, when the run is over.
    void EndRanks();
    // Why the search ended early when a rank failed; empty otherwise.
    const std::string& Failure() const { return failure_; }

private:
    int32_t ranks_ = 1;
    std::string failure_;
    bool ended_ = false;
    bool abandoned_ = false;  // a search ended with batches still out
};

}  // namespace starsift
