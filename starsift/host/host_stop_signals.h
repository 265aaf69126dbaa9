// Ending a scan cleanly on the host's stop signals (SIGINT, SIGTERM, SIGHUP).
// Once InstallStopSignals has run, such a signal only raises the stop flag: the
// run finishes the slot and line in hand and returns, and EndByStopSignal then
// ends the process by that same signal, just as the signal would have at once.
#pragma once
#include <atomic>

namespace starsift {

const std::atomic<bool>& StopFlag();

void InstallStopSignals();

// The signal that raised the flag, 0 while none has.
int StopSignalNumber();

// The default action of the signal that raised the flag (SIGINT if none did).
[[noreturn]] void EndByStopSignal();

}  // namespace starsift
