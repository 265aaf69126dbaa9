#include "starsift/host/host_stop_signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using starsift::EndByStopSignal;
using starsift::InstallStopSignals;
using starsift::StopFlag;

namespace {

// Once installed, a stop signal only raises the flag and the program goes on;
// EndByStopSignal then ends it by that same signal. Before, the signal ends it
// at once.
TEST(StopSignals, RaiseTheFlagThenEndTheProgramByTheSameSignal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(s));
        EXPECT_EXIT(
            {
                InstallStopSignals();
                if (StopFlag().load()) _exit(10);
                std::raise(s);
                if (StopFlag().load()) std::fputs("went on with the flag up\n", stderr);
                EndByStopSignal();
            },
            testing::KilledBySignal(s), "went on with the flag up");
        EXPECT_EXIT(
            {
                std::raise(s);
                _exit(12);
            },
            testing::KilledBySignal(s), "");
    }
}

}  // namespace
