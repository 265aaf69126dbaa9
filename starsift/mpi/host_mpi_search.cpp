#include "starsift/mpi/host_mpi_search.h"

#include <mpi.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "starsift/fast/search_box.h"
#include "starsift/mpi/batch_dispenser.h"
#include "starsift/mpi/host_mpi_errors.h"
#include "starsift/mpi/rank_messages.h"
#include "starsift/search/match_window.h"

namespace rank_run {

namespace {

// How often the talking thread looks for results while nothing arrives.
constexpr std::chrono::milliseconds POLL{1};

struct Lent {
    bool busy = false;
    StarRange range;
};

// What rank 0's own search thread shares with the talking thread. The thread
// may outlive the search (a stop does not wait for its part of the box), so it
// holds this by a shared pointer, and touches the caller's results and hooks
// only under the lock and only while the search is not over.
struct Shared {
    std::mutex lock;
    bool over = false;  // the search has returned, or is returning: hand out and settle nothing more
    const BatchHooks* hooks = nullptr;
    SearchResult* results = nullptr;
    const double* star_ids = nullptr;
    std::vector<int32_t> live;  // the stars a sector can match
    BatchDispenser dispenser{0, 1};
    SearchProgress progress;
    uint64_t box_sectors = 0;
    bool local_complete = true;
    std::atomic<bool> local_done{false};

    // The rest under the lock.
    bool StopAsked() const { return over || (hooks->stop && hooks->stop()); }

    // The next batch's identifiers, or false when none is left or the search ends.
    bool Take(StarRange& range, std::vector<double>& ids) {
        if (StopAsked() || dispenser.Empty()) return false;
        range = dispenser.Next();
        ids.clear();
        for (int32_t i = 0; i < range.count; ++i) ids.push_back(star_ids[live[size_t(range.first + i)]]);
        return range.count > 0;
    }

    // Star `at` of the live list has its final result.
    void Settle(int32_t at, const SearchResult& r) {
        if (over) return;
        const int32_t s = live[size_t(at)];
        results[s] = r;
        if (hooks->settled) hooks->settled(s, r);
        ++progress.stars_settled;
        progress.stars_found += r.search_status == 0 ? 1 : 0;
        progress.sectors_done += box_sectors;
        if (hooks->progress) hooks->progress(progress);
    }
};

// Rank 0's own batches, one after another, until none is left or the search ends.
void SearchHere(const std::shared_ptr<Shared>& shared, const ScanBox box, const BatchOptions options) {
    std::vector<double> ids;
    for (;;) {
        StarRange range;
        {
            std::lock_guard<std::mutex> guard(shared->lock);
            if (!shared->Take(range, ids)) break;
        }
        std::vector<SearchResult> found(ids.size());
        BatchHooks hooks;
        hooks.settled = [&](int32_t i, const SearchResult& r) {
            std::lock_guard<std::mutex> guard(shared->lock);
            shared->Settle(range.first + i, r);
        };
        hooks.stop = [&] {
            std::lock_guard<std::mutex> guard(shared->lock);
            return shared->StopAsked();
        };
        if (!SearchSectorsBatch(box, ids.data(), int32_t(ids.size()), found.data(), options, hooks)) {
            std::lock_guard<std::mutex> guard(shared->lock);
            shared->local_complete = false;
            break;
        }
    }
    shared->local_done.store(true);
}

}  // namespace

bool RankSearch::Search(const ScanBox& box, const double* star_ids, int32_t count, SearchResult* results,
                        const BatchOptions& options, const BatchHooks& hooks) {
    for (int32_t s = 0; s < count; ++s) results[s] = SearchResult{};
    if (!failure_.empty() || abandoned_) return false;

    const auto shared = std::make_shared<Shared>();
    shared->hooks = &hooks;
    shared->results = results;
    shared->star_ids = star_ids;
    for (int32_t s = 0; s < count; ++s) {
        if (WindowCanMatch(MakeMatchWindow(star_ids[s]))) {
            shared->live.push_back(s);
        } else if (hooks.settled) {
            hooks.settled(s, results[s]);  // no sector can match it: final at once
        }
    }
    if (shared->live.empty()) return true;
    shared->dispenser = BatchDispenser(int32_t(shared->live.size()), ranks_);
    shared->box_sectors = SectorCount(MakeSearchBox(box));
    shared->progress.sectors_total = shared->box_sectors * shared->live.size();
    shared->progress.stars_total = int32_t(shared->live.size());

    std::thread local(SearchHere, shared, box, options);

    // The other ranks' batches, handed out and gathered on this thread.
    std::vector<Lent> lent(static_cast<size_t>(ranks_));
    const auto lend = [&](int32_t rank) -> bool {
        StarRange range;
        StarBatch batch;
        {
            std::lock_guard<std::mutex> guard(shared->lock);
            if (!shared->Take(range, batch.star_ids)) return true;
        }
        batch.box = box;
        batch.method = options.method;
        batch.portable_kernel = options.portable_kernel;
        const std::vector<uint8_t> bytes = EncodeBatch(batch);
        const int rc = MPI_Send(bytes.data(), int(bytes.size()), MPI_BYTE, rank, TAG_BATCH, MPI_COMM_WORLD);
        if (rc != MPI_SUCCESS) {
            failure_ = "rank " + std::to_string(rank) + " cannot be reached: " + MpiErrorText(rc);
            return false;
        }
        lent[size_t(rank)] = {true, range};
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
        if (status.MPI_TAG != TAG_RESULTS || !DecodeResults(bytes, size_t(l.range.count), found, reason)) {
            failure_ = "rank " + std::to_string(rank) + " sent what is not the results of its batch" +
                       (reason.empty() ? "" : ": " + reason);
            return false;
        }
        {
            std::lock_guard<std::mutex> guard(shared->lock);
            for (int32_t i = 0; i < l.range.count; ++i) shared->Settle(l.range.first + i, found[size_t(i)]);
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
            if (shared->dispenser.Empty()) break;
        }
        std::this_thread::sleep_for(POLL);
    }
    bool complete = false;
    {
        std::lock_guard<std::mutex> guard(shared->lock);
        complete = healthy && !shared->StopAsked() && shared->dispenser.Empty() && shared->local_done.load() &&
                   shared->local_complete;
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

}  // namespace rank_run
