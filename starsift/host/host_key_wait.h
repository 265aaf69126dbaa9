// Waiting for one key press on the host. On a terminal: one key, read without
// echo and without waiting for Enter, the terminal restored afterwards (also when
// the interrupt key ends the program meanwhile). Otherwise one byte of input; end
// of input or an error continues as well.
#pragma once

namespace starsift {

void WaitForKey(int fd);

}  // namespace starsift
