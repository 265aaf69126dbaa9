/*
 * Keeps the MPI calls on the calling thread: RunSearchRank polls for a message, receives it,
 * decodes the batch and sends the encoded results back. In between, SearchBatch runs the engine on
 * a second thread and polls only for the end of the run. The two threads share the atomics cancel
 * and done, and the results are read after the join.
 */
#include "starsift/mpi/host_mpi_worker.h"

#include <mpi.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "starsift/mpi/host_mpi_search.h"
#include "starsift/mpi/rank_messages.h"

namespace starsift {

namespace {

constexpr std::chrono::milliseconds POLL{1};

// Waits for the next message from rank 0 without spinning on a core the search
// could use. False when MPI fails.
bool WaitForMessage(int tag, MPI_Status& status, bool& arrived) {
    // A true return with arrived false means only that nothing has come yet, so a caller must look
    // at both.
    arrived = false;
    int flag = 0;
    if (MPI_Iprobe(0, tag, MPI_COMM_WORLD, &flag, &status) != MPI_SUCCESS) return false;
    arrived = flag != 0;
    if (!arrived) std::this_thread::sleep_for(POLL);
    return true;
}

// Needs the status of a probe that found a message: its tag and size pick out that message, and an
// empty one gives empty bytes.
bool Receive(const MPI_Status& status, std::vector<uint8_t>& bytes) {
    int size = 0;
    if (MPI_Get_count(&status, MPI_BYTE, &size) != MPI_SUCCESS || size < 0) return false;
    bytes.resize(size_t(size));
    return MPI_Recv(bytes.data(), size, MPI_BYTE, 0, status.MPI_TAG, MPI_COMM_WORLD, MPI_STATUS_IGNORE) == MPI_SUCCESS;
}

enum class Batch { Searched, Ended, Failed };

// Searches the batch on a thread of its own while this one listens for the end.
Batch SearchBatch(const StarBatch& batch, int32_t threads, std::vector<SearchResult>& results) {
    results.assign(batch.star_ids.size(), SearchResult{});
    std::atomic<bool> cancel{false}, done{false};
    std::thread search([&] {
        BatchOptions options;
        options.threads = threads;
        options.method = batch.method;
        options.portable_kernel = batch.portable_kernel;
        BatchHooks hooks;
        hooks.stop = [&] { return cancel.load(); };
        SearchSectorsBatch(batch.box, batch.star_ids.data(), int32_t(batch.star_ids.size()), results.data(), options,
                           hooks);
        // Stored last, so once the listener reads true the search has written its results.
        done.store(true);
    });
    Batch outcome = Batch::Searched;
    while (!done.load()) {
        MPI_Status status;
        bool arrived = false;
        // Only the end tag is probed here; a message of another tag stays queued until
        // RunSearchRank polls again.
        if (!WaitForMessage(TAG_END, status, arrived)) {
            outcome = Batch::Failed;
        } else if (arrived) {
            std::vector<uint8_t> none;
            outcome = Receive(status, none) ? Batch::Ended : Batch::Failed;
        }
        if (outcome != Batch::Searched) {
            // The stop hook reads this flag; without it the join below would wait for the whole
            // batch.
            cancel.store(true);
            break;
        }
    }
    search.join();
    return outcome;
}

}  // namespace

int RunSearchRank(int32_t threads) {
    for (;;) {
        MPI_Status status;
        bool arrived = false;
        if (!WaitForMessage(MPI_ANY_TAG, status, arrived)) return 1;
        if (!arrived) continue;
        std::vector<uint8_t> bytes;
        if (!Receive(status, bytes)) return 1;
        if (status.MPI_TAG == TAG_END) return 0;
        StarBatch batch;
        std::string reason;
        if (status.MPI_TAG != TAG_BATCH || !DecodeBatch(bytes, batch, reason)) {
            // DecodeBatch gives a reason with each refusal, so an empty one means the tag was
            // wrong.
            if (reason.empty()) reason = "a message of tag " + std::to_string(status.MPI_TAG) + " is no batch";
            if (MPI_Send(reason.data(), int(reason.size()), MPI_BYTE, 0, TAG_FAILED, MPI_COMM_WORLD) != MPI_SUCCESS)
                return 1;
            continue;  // rank 0 ends the run
        }
        std::vector<SearchResult> results;
        const Batch outcome = SearchBatch(batch, threads, results);
        if (outcome == Batch::Ended) return 0;
        if (outcome == Batch::Failed) return 1;
        const std::vector<uint8_t> answer = EncodeResults(results);
        if (MPI_Send(answer.data(), int(answer.size()), MPI_BYTE, 0, TAG_RESULTS, MPI_COMM_WORLD) != MPI_SUCCESS)
            return 1;
    }
}

}  // namespace starsift
