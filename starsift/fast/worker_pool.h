// Threads kept for the whole process so that a pass does not pay for creating
// them: RunOnWorkers runs a job on the calling thread and on up to helpers pool
// threads at once, and returns when every copy that started has finished. Copies
// that have not started when the caller's own copy returns are not started at all,
// so a job must be a loop that takes work until none is left. Calls are serialised.
// The threads live until the process ends.
#pragma once
#include <cstdint>
#include <functional>

namespace starsift {

void RunOnWorkers(int32_t helpers, const std::function<void()>& job);

}  // namespace starsift
