#include "starsift/mpi/host_mpi_search.h"

#include <mpi.h>

#include <atomic>
#include <chrono>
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

}  // namespace

bool RankSearch::Search(const ScanBox& box, const double* star_ids, int32_t count, SearchResult* results,
                        const BatchOptions& options, const BatchHooks& hooks) {
    for (int32_t s = 0; s < count; ++s) results[s] = SearchResult{};
    if (!failure_.empty() || abandoned_) return false;

    // settled, progress and stop are called under this lock, never at once.
    std::mutex lock;
    std::vector<int32_t> live;
    for (int32_t s = 0; s < count; ++s) {
        if (WindowCanMatch(MakeMatchWindow(star_ids[s]))) {
            live.push_back(s);
        } else if (hooks.settled) {
            hooks.settled(s, results[s]);  // no sector can match it: final at once
        }
    }
    if (live.empty()) return true;

    BatchDispenser dispenser(int32_t(live.size()), ranks_);
    SearchProgress progress;
    const uint64_t box_sectors = SectorCount(MakeSearchBox(box));
    progress.sectors_total = box_sectors * live.size();
    progress.stars_total = int32_t(live.size());
    bool stopped = false;

    // Under the lock: the star `at` of the live list has its final result.
    const auto settle = [&](int32_t at, const SearchResult& r) {
        const int32_t s = live[size_t(at)];
        results[s] = r;
        if (hooks.settled) hooks.settled(s, r);
        ++progress.stars_settled;
        progress.stars_found += r.search_status == 0 ? 1 : 0;
        progress.sectors_done += box_sectors;
        if (hooks.progress) hooks.progress(progress);
    };
    const auto stop_asked = [&] { return stopped || (hooks.stop && hooks.stop()); };
    const auto take = [&](StarRange& range) {
        if (stopped || dispenser.Empty()) return false;
        range = dispenser.Next();
        return range.count > 0;
    };

    // Rank 0's own batches.
    std::atomic<bool> local_done{false};
    bool local_complete = true;
    std::thread local([&] {
        for (;;) {
            StarRange range;
            {
                std::lock_guard<std::mutex> guard(lock);
                if (stop_asked() || !take(range)) break;
            }
            std::vector<double> ids;
            for (int32_t i = 0; i < range.count; ++i) ids.push_back(star_ids[live[size_t(range.first + i)]]);
            std::vector<SearchResult> found(ids.size());
            BatchHooks local_hooks;
            local_hooks.settled = [&](int32_t i, const SearchResult& r) {
                std::lock_guard<std::mutex> guard(lock);
                settle(range.first + i, r);
            };
            local_hooks.stop = [&] {
                std::lock_guard<std::mutex> guard(lock);
                return stop_asked();
            };
            if (!SearchSectorsBatch(box, ids.data(), int32_t(ids.size()), found.data(), options, local_hooks)) {
                local_complete = false;
                break;
            }
        }
        local_done.store(true);
    });

    // The other ranks' batches, handed out and gathered on this thread.
    std::vector<Lent> lent(static_cast<size_t>(ranks_));
    const auto lend = [&](int32_t rank) -> bool {
        StarRange range;
        {
            std::lock_guard<std::mutex> guard(lock);
            if (!take(range)) return true;
        }
        StarBatch batch;
        batch.box = box;
        batch.method = options.method;
        batch.portable_kernel = options.portable_kernel;
        for (int32_t i = 0; i < range.count; ++i) batch.star_ids.push_back(star_ids[live[size_t(range.first + i)]]);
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
            std::lock_guard<std::mutex> guard(lock);
            for (int32_t i = 0; i < l.range.count; ++i) settle(l.range.first + i, found[size_t(i)]);
        }
        l.busy = false;
        return lend(rank);
    };

    bool healthy = true;
    for (int32_t rank = 1; rank < ranks_ && healthy; ++rank) healthy = lend(rank);
    while (healthy) {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (stop_asked()) break;
        }
        bool any_out = false;
        for (int32_t rank = 1; rank < ranks_ && healthy; ++rank) {
            if (!lent[size_t(rank)].busy) continue;
            healthy = gather(rank);
            any_out = any_out || lent[size_t(rank)].busy;
        }
        if (!healthy) break;
        if (!any_out && local_done.load()) {
            std::lock_guard<std::mutex> guard(lock);
            if (dispenser.Empty()) break;
        }
        std::this_thread::sleep_for(POLL);
    }
    bool complete = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        complete = healthy && !stop_asked() && dispenser.Empty();
        stopped = true;  // rank 0's own batch ends before its next part of the box
    }
    local.join();
    // A batch still out would answer a later search: there is none after a stop.
    for (const Lent& l : lent) abandoned_ = abandoned_ || l.busy;
    return complete && !abandoned_ && local_complete;
}

void RankSearch::EndRanks() {
    if (ended_) return;
    ended_ = true;
    for (int32_t rank = 1; rank < ranks_; ++rank) MPI_Send(nullptr, 0, MPI_BYTE, rank, TAG_END, MPI_COMM_WORLD);
}

}  // namespace rank_run
