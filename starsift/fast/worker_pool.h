// Threads kept for the whole process so that a pass does not pay for creating
// them again: RunOnWorkers runs a job on the calling thread at once and lets pool
// threads run copies of it, and returns when the caller's copy returns. Copies
// that have not started by then are not started at all; copies still running go
// on with a share of the job, which must therefore own (share) everything it
// refers to, and the caller's copy must itself see to it that nothing it waits
// for is left to them. Calls are serialised. The threads live until the process
// ends.
//
// How many pool threads may join is asked of `helpers` on a pool thread (started
// for it when the pool has none) while the caller's copy already runs, so that a
// slow answer (the processors granted, which the host reads from the system's
// files) never holds the caller up; the threads wanted beyond those the pool has
// are started from there too. A job that ends before the answer simply had no
// helpers. `helpers` may be called after RunOnWorkers has returned: it must not
// refer to anything of the caller's.
#pragma once
#include <cstdint>
#include <functional>

namespace starsift {

void RunOnWorkers(const std::function<int32_t()>& helpers, std::function<void()> job);

}  // namespace starsift
