/*
 * Pins the window arithmetic to worked numbers: the size a scale asks for, the rectangle the frame
 * takes inside an output, and the mickeys that pointer motion yields. The first two are pure
 * functions checked by value, while the mickey test feeds one counter in sequence, so its later
 * expectations depend on the earlier calls.
 */
#include "display/window_geometry.h"

#include <gtest/gtest.h>

using display::FitFrame;
using display::MickeyCounter;
using display::ViewRect;
using display::WindowSizeFor;

namespace {

TEST(WindowGeometry, DefaultWindowIs960By720) {
    int w = 0, h = 0;
    WindowSizeFor(3, true, w, h);
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 720);
    WindowSizeFor(2, false, w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 400);
}

TEST(WindowGeometry, FrameFitsCentredAtWholeMultiplesFirst) {
    struct FitCase {
        int outW, outH;
        bool aspect;
        ViewRect expected;
    };
    // The last two outputs are below 1x: 200 x 500 is limited by its width, giving 200 * 240 / 320
    // = 150 rows, and 320 x 100 by its height.
    const FitCase cases[] = {
        {960, 720, true, {0, 0, 960, 720}},       {960, 600, false, {0, 0, 960, 600}},
        {1920, 1080, true, {320, 60, 1280, 960}}, {1920, 1080, false, {160, 40, 1600, 1000}},
        {1000, 730, true, {20, 5, 960, 720}},     {200, 500, true, {0, 175, 200, 150}},
        {320, 100, false, {80, 0, 160, 100}},
    };
    for (const FitCase& c : cases) {
        const ViewRect r = FitFrame(c.outW, c.outH, c.aspect);
        EXPECT_EQ(r.x, c.expected.x) << c.outW << "x" << c.outH;
        EXPECT_EQ(r.y, c.expected.y) << c.outW << "x" << c.outH;
        EXPECT_EQ(r.w, c.expected.w) << c.outW << "x" << c.outH;
        EXPECT_EQ(r.h, c.expected.h) << c.outW << "x" << c.outH;
    }
}

// At 3x scale, moving the host pointer one output pixel at a time gives a mickey
// every third pixel; backwards motion cancels the carried fraction.
TEST(WindowGeometry, MickeysCarryTheirFractions) {
    MickeyCounter counter;
    int totalX = 0, totalY = 0;
    for (int i = 0; i < 9; ++i) {
        int32_t mx = 0, my = 0;
        counter.Add(1, 2, 3.0, 3.6, mx, my);
        totalX += mx;
        totalY += my;
    }
    EXPECT_EQ(totalX, 3);
    EXPECT_EQ(totalY, 5);  // 18 pixels at 3.6 per row
    int32_t mx = 0, my = 0;
    // Nine steps leave no x fraction, so -1/3 truncates to 0 and is carried; the next -2/3
    // completes -1.
    counter.Add(-1, 0, 3.0, 3.6, mx, my);
    EXPECT_EQ(mx, 0);
    counter.Add(-2, 0, 3.0, 3.6, mx, my);
    EXPECT_EQ(mx, -1);
}

}  // namespace
