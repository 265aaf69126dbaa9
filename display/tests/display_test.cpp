/*
 * Runs the frame routines on plain memory buffers and compares the results byte by byte, so no
 * test sets a video mode. Buffers start out holding a marker byte, and whatever still holds it
 * afterwards was not written; the full-frame fill and the copy also get four guard bytes behind
 * the frame. The last two tests call InitRowOffsets, then check the row offsets and the
 * floating-point state it leaves.
 */
#include "display/display.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <csignal>
#include <vector>

using display::FRAME_BYTES;
using display::SCREEN_HEIGHT;
using display::SCREEN_WIDTH;

namespace {

// Must differ from the bytes the fills write, 0xFE and 0xBF, or an unwritten pixel would pass for
// a filled one.
constexpr uint8_t UNTOUCHED = 0x5A;

struct RectCase {
    const char* name;
    // A width or height of 0 leaves that direction to its far corner, which is exclusive and
    // limited to 319 or 199; a positive size replaces the corner and may reach 320 or 200. Corners
    // 0, 0, 320, 200 thus fill columns 0 to 318 and rows 0 to 198, while size 320 x 200 fills the
    // whole frame.
    int16_t x0, y0, x1, y1, width, height;
    // The filled rectangle, columns [left, right) and rows [top, bottom); empty when left == right.
    int left, right, top, bottom;
};

// FillRect fills exactly the expected rectangle with the low byte of the colour and
// leaves every other pixel alone.
TEST(FillRect, FillsExactlyTheClippedRectangle) {
    const RectCase cases[] = {
        {"one row by corners", 13, 137, 275, 138, 0, 0, 13, 275, 137, 138},
        {"far row 200 lowered to 199", 13, 192, 275, 200, 0, 0, 13, 275, 192, 199},
        {"corners of the whole screen", 0, 0, 320, 200, 0, 0, 0, 319, 0, 199},
        {"size of the whole screen", 0, 0, 0, 0, 320, 200, 0, 320, 0, 200},
        {"negative x0, width form keeps the width", -10, 5, 0, 0, 20, 1, 0, 20, 5, 6},
        {"negative x0, corner form shrinks", -10, 5, 10, 6, 0, 0, 0, 10, 5, 6},
        {"negative y0, height form keeps the height", 4, -3, 0, 0, 2, 5, 4, 6, 0, 5},
        {"width past the right edge", 300, 0, 0, 0, 50, 2, 300, 320, 0, 2},
        {"height past the bottom edge", 0, 190, 0, 0, 3, 40, 0, 3, 190, 200},
        {"width 1", 7, 7, 0, 0, 1, 3, 7, 8, 7, 10},
        {"width 2", 7, 7, 0, 0, 2, 3, 7, 9, 7, 10},
        {"width 3", 7, 7, 0, 0, 3, 3, 7, 10, 7, 10},
        {"width 5", 7, 7, 0, 0, 5, 3, 7, 12, 7, 10},
        {"x1 < x0 draws nothing", 50, 5, 40, 8, 0, 0, 0, 0, 0, 0},
        {"x0 at 320 draws nothing", 320, 5, 0, 0, 10, 2, 0, 0, 0, 0},
        {"zero width draws nothing", 10, 10, 0, 0, 0, 5, 0, 0, 0, 0},
        {"zero height by corners draws nothing", 10, 10, 20, 10, 0, 0, 0, 0, 0, 0},
        {"huge width stays on the row", 300, 3, 0, 0, 32767, 1, 300, 320, 3, 4},
        {"huge height stays in the frame", 3, 150, 0, 0, 1, 32767, 3, 4, 150, 200},
        {"far corner beyond both edges", 310, 195, 1000, 1000, 0, 0, 310, 319, 195, 199},
    };
    std::vector<uint8_t> frame(FRAME_BYTES);
    for (const RectCase& c : cases) {
        std::fill(frame.begin(), frame.end(), UNTOUCHED);
        FillRect(frame.data(), c.x0, c.y0, c.x1, c.y1, c.width, c.height, 0x1FE);
        // Mismatches are counted so that a bad case reports once, not for up to 64000 pixels.
        int wrong = 0;
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                if (frame[y * SCREEN_WIDTH + x] != (inside ? 0xFE : UNTOUCHED)) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

TEST(FillFrame, EveryByteTakesTheLowByteOfTheColour) {
    std::vector<uint8_t> frame(FRAME_BYTES + 4, UNTOUCHED);
    FillFrame(frame.data(), 0x1BF);
    for (int i = 0; i < FRAME_BYTES; ++i) ASSERT_EQ(frame[i], 0xBF) << i;
    for (int i = FRAME_BYTES; i < FRAME_BYTES + 4; ++i) EXPECT_EQ(frame[i], UNTOUCHED) << "past the frame";
}

TEST(CopyFrame, CopiesAll64000BytesAndNoMore) {
    std::vector<uint8_t> source(FRAME_BYTES), destination(FRAME_BYTES + 4, UNTOUCHED);
    // i * 7 alone repeats every 256 bytes; the row number breaks that. Byte 64 holds 192 and byte
    // 320 holds 193, so data taken from 256 bytes off shows up.
    for (int i = 0; i < FRAME_BYTES; ++i) source[i] = static_cast<uint8_t>(i * 7 + i / 320);
    CopyFrame(destination.data(), source.data());
    EXPECT_TRUE(std::equal(source.begin(), source.end(), destination.begin()));
    EXPECT_EQ(destination[63999], source[63999]);
    for (int i = FRAME_BYTES; i < FRAME_BYTES + 4; ++i) EXPECT_EQ(destination[i], UNTOUCHED);
}

TEST(InitRowOffsets, RowOffsetsAreRowTimes320) {
    InitRowOffsets();
    for (int i = 0; i < SCREEN_HEIGHT; ++i) ASSERT_EQ(RowOffsets[i], i * 320) << i;
    // 63680 is beyond a signed 16-bit integer, so offsets that narrow would turn negative here.
    EXPECT_EQ(RowOffsets[199], 63680);
    EXPECT_EQ(FrameDwords, 16000);
}

// Even when a trap for division by zero was switched on before, InitRowOffsets
// masks it: 1/0 gives +infinity and 0/0 a NaN, and the program goes on.
TEST(InitRowOffsets, MasksFloatingPointTraps) {
#if defined(__GLIBC__)
    // Only glibc offers this call; elsewhere the test still checks the results of the divisions.
    feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
#endif
    InitRowOffsets();
    // volatile keeps the compiler from working out the divisions itself, so they run under the
    // state just set.
    volatile float one = 1.0f, zero = 0.0f;
    const float inf = one / zero;
    const float nan = zero / zero;
    EXPECT_TRUE(std::isinf(inf) && inf > 0);
    EXPECT_TRUE(std::isnan(nan));
#if defined(__GLIBC__)
    EXPECT_EQ(fegetexcept(), 0);
#endif
}

}  // namespace
