// The text of an MPI error code, for messages.
#pragma once
#include <string>

namespace rank_run {

std::string MpiErrorText(int code);

}  // namespace rank_run
