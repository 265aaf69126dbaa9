// The limits' words in messages.
#include <gtest/gtest.h>

#include "zmdtool/formats/reader_limits.h"

namespace {

TEST(ReaderLimits, SizesAreNamedInTheLargestWholeUnit) {
    EXPECT_EQ(zmdtool::DescribeBytes(uint64_t(2) << 30), "2 GiB");
    // 1536 MiB is 1.5 GiB, not a whole number of GiB, so the size stays in MiB.
    EXPECT_EQ(zmdtool::DescribeBytes(uint64_t(1536) << 20), "1536 MiB");
    EXPECT_EQ(zmdtool::DescribeBytes(uint64_t(1) << 40), "1 TiB");
    EXPECT_EQ(zmdtool::DescribeBytes(64 << 10), "64 KiB");
    // 1000 is below 1024, so not even KiB divides it and plain bytes are named.
    EXPECT_EQ(zmdtool::DescribeBytes(1000), "1000 bytes");
    EXPECT_EQ(zmdtool::DescribeBytes(1), "1 byte");
    EXPECT_EQ(zmdtool::DescribeSeconds(30.0), "30 s");
    EXPECT_EQ(zmdtool::DescribeSeconds(0.25), "0.25 s");
}

}  // namespace
