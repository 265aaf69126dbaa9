#include <gtest/gtest.h>

#include <cstdint>

#include "display/platform.h"

using display::TicksAfterMilliseconds;

namespace {

// The count at the edges of ticks, whole and fractional milliseconds (the page's
// clock gives fractions), and before the start.
TEST(TimerTicks, CountEighteenPointTwoASecondFromTheStart) {
    struct Case {
        double ms;
        uint32_t ticks;
    };
    const Case cases[] = {
        {-5.0, 0},
        {0.0, 0},
        {54.0, 0},
        {54.94, 0},
        {54.95, 1},
        {55.0, 1},
        {1000.0, 18},
        {10000.0, 182},
        {9999.9, 181},
        {3600000.0, 65520},
        {86400000.0, 1572480},
    };
    for (const Case& c : cases) EXPECT_EQ(TicksAfterMilliseconds(c.ms), c.ticks) << c.ms << " ms";
}

// The window's clock gives whole milliseconds: the count is the whole-number
// division 182 ms / 10000 for every one of them.
TEST(TimerTicks, WholeMillisecondsGiveTheWholeNumberCount) {
    for (uint64_t ms = 0; ms < 200000; ms += 7)
        ASSERT_EQ(TicksAfterMilliseconds(static_cast<double>(ms)), static_cast<uint32_t>(ms * 182 / 10000)) << ms;
    const uint64_t day = 86400000;
    for (uint64_t ms = 30 * day; ms < 30 * day + 20000; ++ms)
        ASSERT_EQ(TicksAfterMilliseconds(static_cast<double>(ms)), static_cast<uint32_t>(ms * 182 / 10000)) << ms;
}

}  // namespace
