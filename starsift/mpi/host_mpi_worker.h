// A rank other than 0 of a STARSIFT run over MPI: it never opens a file, reads no
// key and prints nothing; it searches the batches rank 0 sends (host_mpi_search.h)
// with all its threads and sends back the results, until rank 0 ends the run.
// While a batch is searched its thread still listens, so the end of the run drops
// the batch in hand at once.
#pragma once
#include <cstdint>

namespace starsift {

// threads: the --threads value (0: the processors this rank is granted). Returns
// the exit status: 0 when rank 0 ended the run, 1 when MPI failed.
int RunSearchRank(int32_t threads);

}  // namespace starsift
