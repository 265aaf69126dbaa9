// The text of an MPI error code, for messages.
#pragma once
#include <string>

namespace starsift {

std::string MpiErrorText(int code);

}  // namespace starsift
