// The starsift program: the run with the fast engine; built with MPI and started
// by mpirun as one of several ranks, the run over all of them.
#include <cstdlib>
#include <string>
#include <vector>

#include "starsift/host/host_program.h"
#ifdef STARSIFT_WITH_MPI
#include "starsift/mpi/host_mpi_program.h"
#endif

using starsift::RunStarsiftProgram;

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
#ifdef STARSIFT_WITH_MPI
    if (starsift::StartedAsRanks(std::getenv("OMPI_COMM_WORLD_SIZE"))) return starsift::RunStarsiftRanks(args);
#endif
    return RunStarsiftProgram(args, {});
}
