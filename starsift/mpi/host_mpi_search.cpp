#include "starsift/mpi/host_mpi_search.h"

#include <mpi.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "starsift/mpi/host_mpi_errors.h"
#include "starsift/mpi/rank_messages.h"
#include "starsift/mpi/slab_search.h"
#include "starsift/search/match_window.h"

namespace starsift {

namespace {

// How often the talking thread looks for results while nothing arrives.
constexpr std::chrono::milliseconds POLL{1};

struct Lent {
    bool busy = false;
    BoxPart part;
};

// What rank 0's own search thread shares with the talking thread. The thread
// may outlive the search (a stop does not wait for its part of the box), so it
// holds this by a shared pointer, and touches the caller's results and hooks
// only under the lock and only while the search is not over.
struct Shared {
    Shared(const ScanBox& box, int32_t stars, int32_t ranks) : plan(box, stars, ranks) {}

    std::mutex lock;
    bool over = false;  // the search has returned, or is returning: hand out and settle nothing more
    const BatchHooks* hooks = nullptr;
    SearchResult* results = nullptr;
    const double* star_ids = nullptr;
    std::vector<int32_t> live;  // the stars a sector can match; the plan numbers them in this order
    SlabSearch plan;
    SearchProgress progress;
    bool local_complete = true;
    std::atomic<bool> local_done{false};

    // The rest under the lock.
    bool StopAsked() const { return over || (hooks->stop && hooks->stop()); }

    // The next part and its stars' identifiers, or false when none is left or the
    // search ends.
    bool Take(BoxPart& part, std::vector<double>& ids) {
        if (StopAsked() || !plan.NextPart(part)) return false;
        ids.clear();
        for (const int32_t s : part.stars) ids.push_back(star_ids[live[size_t(s)]]);
        return true;
    }

    // The results of a part: the stars final now are settled, in the order the
    // plan gives them.
    void PartDone(const BoxPart& part, const std::vector<SearchResult>& found) {
        if (over) return;
        std::vector<std::pair<int32_t, SearchResult>> settled;
        plan.PartDone(part.index, part.stars, found, settled);
        for (const auto& [at, r] : settled) {
            const int32_t s = live[size_t(at)];
            results[s] = r;
            if (hooks->settled) hooks->settled(s, r);
            ++progress.stars_settled;
            progress.stars_found += r.search_status == 0 ? 1 : 0;
        }
        progress.sectors_done = plan.SectorsDone();
        if (hooks->progress) hooks->progress(progress);
    }
};

// Rank 0's own parts, one after another, until none is left or the search ends.
void SearchHere(const std::shared_ptr<Shared>& shared, const BatchOptions options) {
    std::vector<double> ids;
    for (;;) {
        BoxPart part;
        {
            std::lock_guard<std::mutex> guard(shared->lock);
            if (!shared->Take(part, ids)) break;
        }
        std::vector<SearchResult> found(ids.size());
        BatchHooks hooks;
        hooks.stop = [&] {
            std::lock_guard<std::mutex> guard(shared->lock);
            return shared->StopAsked();
        };
        const bool whole = SearchSectorsBatch(part.box, ids.data(), int32_t(ids.size()), found.data(), options, hooks);
        std::lock_guard<std::mutex> guard(shared->lock);
        if (!whole) {
            shared->local_complete = false;
            break;
        }
        shared->PartDone(part, found);
    }
    shared->local_done.store(true);
}

}  // namespace

bool RankSearch::Search(const ScanBox& box, const double* star_ids, int32_t count, SearchResult* results,
                        const BatchOptions& options, const BatchHooks& hooks) {
    for (int32_t s = 0; s < count; ++s) results[s] = SearchResult{};
    if (!failure_.empty() || abandoned_) return false;

    std::vector<int32_t> live;
    for (int32_t s = 0; s < count; ++s) {
        if (WindowCanMatch(MakeMatchWindow(star_ids[s]))) {
            live.push_back(s);
        } else if (hooks.settled) {
            hooks.settled(s, results[s]);  // no sector can match it: final at once
        }
    }
    if (live.empty()) return true;
    const auto shared = std::make_shared<Shared>(box, int32_t(live.size()), ranks_);
    shared->hooks = &hooks;
    shared->results = results;
    shared->star_ids = star_ids;
    shared->live = std::move(live);
    shared->progress.sectors_total = shared->plan.SectorsTotal();
    shared->progress.stars_total = int32_t(shared->live.size());

    std::thread local(SearchHere, shared, options);

    // The other ranks' batches, handed out and gathered on this thread.
    std::vector<Lent> lent(static_cast<size_t>(ranks_));
    const auto lend = [&](int32_t rank) -> bool {
        BoxPart part;
        StarBatch batch;
        {
            std::lock_guard<std::mutex> guard(shared->lock);
            if (!shared->Take(part, batch.star_ids)) return true;
        }
        batch.box = part.box;
        batch.method = options.method;
        batch.portable_kernel = options.portable_kernel;
        const std::vector<uint8_t> bytes = EncodeBatch(batch);
        const int rc = MPI_Send(bytes.data(), int(bytes.size()), MPI_BYTE, rank, TAG_BATCH, MPI_COMM_WORLD);
        if (rc != MPI_SUCCESS) {
            failure_ = "rank " + std::to_string(rank) + " cannot be reached: " + MpiErrorText(rc);
            return false;
        }
        lent[size_t(rank)] = {true, std::move(part)};
        return true;
    };
    // One look at a rank with a batch out: its results settled and its next batch
    // sent when they have come.
    const auto gather = [&](int32_t rank) -> bool {
        Lent& l = lent[size_t(rank)];
        int arrived = 0;
        MPI_Status status;
        int rc = MPI_Iprobe(rank, MPI_ANY_TAG, MPI_COMM_WORLD, &arrived, &status);
        if (rc == MPI_SUCCESS && !arrived) return true;
        int size = 0;
        if (rc == MPI_SUCCESS) rc = MPI_Get_count(&status, MPI_BYTE, &size);
        std::vector<uint8_t> bytes(size_t(size > 0 ? size : 0));
        if (rc == MPI_SUCCESS)
            rc = MPI_Recv(bytes.data(), size, MPI_BYTE, rank, status.MPI_TAG, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        if (rc != MPI_SUCCESS) {
            failure_ = "rank " + std::to_string(rank) + " failed: " + MpiErrorText(rc);
            return false;
        }
        if (status.MPI_TAG == TAG_FAILED) {
            failure_ = "rank " + std::to_string(rank) + " cannot search: " + std::string(bytes.begin(), bytes.end());
            return false;
        }
        std::vector<SearchResult> found;
        std::string reason;
        if (status.MPI_TAG != TAG_RESULTS || !DecodeResults(bytes, l.part.stars.size(), found, reason)) {
            failure_ = "rank " + std::to_string(rank) + " sent what is not the results of its batch" +
                       (reason.empty() ? "" : ": " + reason);
            return false;
        }
        {
            std::lock_guard<std::mutex> guard(shared->lock);
            shared->PartDone(l.part, found);
        }
        l.busy = false;
        return lend(rank);
    };

    bool healthy = true;
    for (int32_t rank = 1; rank < ranks_ && healthy; ++rank) healthy = lend(rank);
    while (healthy) {
        {
            std::lock_guard<std::mutex> guard(shared->lock);
            if (shared->StopAsked()) break;
        }
        bool any_out = false;
        for (int32_t rank = 1; rank < ranks_ && healthy; ++rank) {
            if (!lent[size_t(rank)].busy) continue;
            healthy = gather(rank);
            any_out = any_out || lent[size_t(rank)].busy;
        }
        if (!healthy) break;
        if (!any_out && shared->local_done.load()) {
            std::lock_guard<std::mutex> guard(shared->lock);
            if (shared->plan.Exhausted()) break;
        }
        std::this_thread::sleep_for(POLL);
    }
    bool complete = false;
    {
        std::lock_guard<std::mutex> guard(shared->lock);
        complete = healthy && !shared->StopAsked() && shared->plan.AllSettled() && shared->local_complete;
        shared->over = true;
    }
    // A stop does not wait for rank 0's part of the box in hand: mpirun may end
    // this process soon after it asks the ranks to stop. The thread ends at its
    // next part of the box and settles nothing more.
    if (shared->local_done.load()) {
        local.join();
    } else {
        local.detach();
    }
    // A batch still out would answer a later search: there is none after a stop.
    for (const Lent& l : lent) abandoned_ = abandoned_ || l.busy;
    return complete && !abandoned_;
}

void RankSearch::EndRanks() {
    if (ended_) return;
    ended_ = true;
    for (int32_t rank = 1; rank < ranks_; ++rank) MPI_Send(nullptr, 0, MPI_BYTE, rank, TAG_END, MPI_COMM_WORLD);
}

}  // namespace starsift
