/*
 * Turns an MPI code into MPI's own description, or into the bare number when MPI gives none.
 */
#include "starsift/mpi/host_mpi_errors.h"

#include <mpi.h>

namespace starsift {

std::string MpiErrorText(int code) {
    char text[MPI_MAX_ERROR_STRING] = {};
    int length = 0;
    if (MPI_Error_string(code, text, &length) != MPI_SUCCESS || length <= 0) return "MPI error " + std::to_string(code);
    return std::string(text, size_t(length));
}

}  // namespace starsift
