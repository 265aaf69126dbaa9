// STARSIFT as one run over the ranks of an MPI job: `mpirun -n N starsift ARGS`.
// Rank 0 is the program as it runs alone (usage text, key, files, lock, console
// and counts), with every batch of the fast engine's search spread over all ranks
// (host_mpi_search.h); the other ranks only search (host_mpi_worker.h) and never
// open a file. Their files and standard output are byte for byte those of one
// process. A program started without mpirun, or as its only rank, never starts
// MPI and is the program as it runs alone.
//
// Stopped by a signal (mpirun passes an interrupt on as SIGTERM to every rank, and
// so ends the job when a rank dies), rank 0 leaves the files as a stopped run of
// one process does, says so on standard error, and ends by that signal. A rank
// whose failure MPI reports ends the run with a message naming it and status 1;
// the files are whole, every star searched so far kept.
#pragma once
#include <string>
#include <vector>

namespace starsift {

// Whether this process is one of two or more ranks that mpirun started (Open
// MPI's OMPI_COMM_WORLD_SIZE).
bool StartedAsRanks(const char* world_size);

// The program on this rank; args exclude the program name. Returns the exit
// status, or ends the process by the stop signal that stopped rank 0's run.
int RunStarsiftRanks(const std::vector<std::string>& args);

}  // namespace starsift
