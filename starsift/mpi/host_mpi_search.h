// Rank 0's side of a STARSIFT run over the ranks of an MPI job: the search of one
// batch of the walk's stars (SearchSectorsBatch's contract, batch_search.h) spread
// over every rank, rank 0 included. Stars are handed out in batches on demand
// (batch_dispenser.h): each other rank gets a batch when it is free and sends the
// results back; rank 0 searches batches of its own on a thread beside the one
// that talks to the ranks. Every result is settled on rank 0 as it comes, one at a
// time, so the walk writes the files and prints its lines as in one process.
//
// Only the calling thread uses MPI (MPI_THREAD_FUNNELED is enough). A stop ends
// the search at once: batches still out are dropped (their stars stay as a failed
// search leaves them, which a later run searches again), and rank 0's own batch
// ends before its next part of the box. A rank that fails (an error MPI returns
// with MPI_ERRORS_RETURN, or a rank that reports it cannot search) ends the search
// the same way, and Failure() then names it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "starsift/fast/batch_search.h"

namespace rank_run {

// Message tags between rank 0 and the others.
constexpr int TAG_BATCH = 1;    // rank 0 to a rank: a batch to search
constexpr int TAG_RESULTS = 2;  // a rank to rank 0: the results of its batch
constexpr int TAG_END = 3;      // rank 0 to a rank: the run has ended; drop any batch in hand
constexpr int TAG_FAILED = 4;   // a rank to rank 0: it cannot search (the text says why)

class RankSearch {
public:
    explicit RankSearch(int32_t ranks) : ranks_(ranks) {}
    bool Search(const ScanBox& box, const double* star_ids, int32_t count, SearchResult* results,
                const BatchOptions& options, const BatchHooks& hooks);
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

}  // namespace rank_run
