/*
 * Passes a stop signal from its handler to the run through two globals, the flag to poll and the
 * signal's number, and later ends the process by that signal.
 */
#include "starsift/host/host_stop_signals.h"

#include <csignal>
#include <unistd.h>

namespace starsift {

namespace {

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<bool> g_stop{false};
volatile std::sig_atomic_t g_signal = 0;

static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

extern "C" void OnStopSignal(int signal_number) {
    // Stored before the flag, so that whoever sees the flag also finds a number.
    g_signal = signal_number;
    g_stop.store(true);
}

}  // namespace

const std::atomic<bool>& StopFlag() { return g_stop; }

void InstallStopSignals() {
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : STOP_SIGNALS) sigaction(s, &action, nullptr);
}

int StopSignalNumber() { return int(g_signal); }

void EndByStopSignal() {
    const int s = g_signal != 0 ? int(g_signal) : SIGINT;
    std::signal(s, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, s);
    // A blocked signal would stay pending after raise, and the process would reach _exit instead.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(s);
    _exit(128 + s);
}

}  // namespace starsift
