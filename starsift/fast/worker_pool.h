// Threads kept for the whole process so that a pass does not pay for creating
// them again: RunOnWorkers runs a job on the calling thread at once and lets pool
// threads take copies of it, and returns when the caller's copy and every copy
// that started have finished. Copies that have not started when the caller's own
// copy returns are not started at all, so a job must be a loop that takes work
// until none is left. Calls are serialised. The threads live until the process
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

void RunOnWorkers(const std::function<int32_t()>& helpers, const std::function<void()>& job);

}  // namespace starsift
