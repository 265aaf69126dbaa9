#include "starsift/mpi/host_mpi_program.h"

#include <mpi.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <iostream>

#include "starsift/host/host_options.h"
#include "starsift/host/host_processors.h"
#include "starsift/host/host_program.h"
#include "starsift/host/host_stop_signals.h"
#include "starsift/mpi/host_mpi_errors.h"
#include "starsift/mpi/host_mpi_search.h"
#include "starsift/mpi/host_mpi_worker.h"

namespace starsift {

namespace {

// One line on standard error in one write: mpirun may end this process at any
// moment after a stop, and a line cut in two would mix with mpirun's own.
void SayAtOnce(const std::string& line) {
    std::cerr.flush();
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t put = write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (put <= 0) return;
        done += size_t(put);
    }
}

}  // namespace

bool StartedAsRanks(const char* world_size) {
    if (world_size == nullptr) return false;
    // A whole decimal number of at most nine digits.
    int64_t value = 0;
    int digits = 0;
    for (const char* c = world_size; *c != '\0'; ++c, ++digits) {
        if (*c < '0' || *c > '9' || digits >= 9) return false;
        value = value * 10 + (*c - '0');
    }
    return digits > 0 && value > 1;
}

int RunStarsiftRanks(const std::vector<std::string>& args) {
    int provided = 0;
    int rc = MPI_Init_thread(nullptr, nullptr, MPI_THREAD_FUNNELED, &provided);
    if (rc != MPI_SUCCESS) {
        SayAtOnce("starsift: MPI cannot start: " + MpiErrorText(rc) + "\n");
        return 1;
    }
    // Errors come back as codes, so a failed rank gets a message, not an abort.
    MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
    int rank = 0, size = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);

    if (rank != 0) {
        // The command line rank 0 reads, for its --threads; rank 0 reports its errors.
        const HostOptions options = ReadHostOptions(args, nullptr);
        starsift::UseGrantedProcessors();
        const int status = RunSearchRank(options.error.empty() ? options.threads : 0);
        MPI_Finalize();
        return status;
    }

    RankSearch search(size);
    ProgramSeams seams;
    seams.search_batch = [&search](const ScanBox& box, const double* ids, int32_t count, SearchResult* results,
                                   const BatchOptions& options, const BatchHooks& hooks) {
        return search.Search(box, ids, count, results, options, hooks);
    };
    seams.stopped = [&search, size]() -> int {
        if (!search.Failure().empty()) {
            SayAtOnce("starsift: " + search.Failure() +
                      "; the run ends, the stars searched so far kept in the result files\n");
            search.EndRanks();
            MPI_Finalize();
            return 1;
        }
        // mpirun is ending every rank: no more MPI, only the files as they are.
        const int signal_number = StopSignalNumber();
        SayAtOnce("starsift: the run over " + std::to_string(size) + " ranks was stopped" +
                  (signal_number != 0 ? std::string(" by SIG") + sigabbrev_np(signal_number) : std::string()) +
                  " (an interrupt, or a rank that ended); the stars searched so far are kept in the result "
                  "files, a later run searches the rest\n");
        return -1;
    };
    const int status = RunStarsiftProgram(args, {}, seams);
    search.EndRanks();
    MPI_Finalize();
    return status;
}

}  // namespace starsift
