#include <gtest/gtest.h>

#include <vector>

#include "display/display.h"
#include "model/model_drawing.h"
#include "zmdtool/render/render_frame.h"
#include "zmdtool/tests/model_fixture.h"

using display::FRAME_BYTES;
using display::SCREEN_WIDTH;
using view3d::Vec3f;
using zmdtool::FillModel;
using zmdtool::RenderModelFrame;
using zmdtool::RenderSettings;
using zmdtool::TestPolygon;
using zmdtool::TurntableYaw;

namespace {

// The expected frame: the background, and in colour c the rows 100 + k of the
// right triangle with its right angle at (160, 100) and legs of n pixels, which
// covers columns 160 .. 160 + n - 1 - k (the far corner of each sloping edge is not
// painted), and the single column 160 of row 100 + n.
std::vector<uint8_t> TriangleFrame(uint8_t background, uint8_t c, int n) {
    std::vector<uint8_t> frame(FRAME_BYTES, background);
    for (int k = 0; k < n; ++k) {
        for (int x = 160; x <= 160 + n - 1 - k; ++x) frame[(100 + k) * SCREEN_WIDTH + x] = c;
    }
    frame[(100 + n) * SCREEN_WIDTH + 160] = c;
    return frame;
}

TEST(RenderFrame, PlacesTheCameraAsTheEditorDoes) {
    struct Case {
        RenderSettings settings;
        TestPolygon triangle;
        int legs;
    };
    RenderSettings start;  // the editor's camera at start-up: origin 0, distance 300
    RenderSettings moved;
    moved.origin = Vec3f{30.0f, 0.0f, 0.0f};
    moved.distance = 150.0f;
    moved.backgroundIndex = 3;
    const Case cases[] = {
        // (X, Y, 0) is drawn at (160 + 2X/3, 100 + 2Y/3).
        {start, {3, 44, {{0, 0, 0}, {30, 0, 0}, {0, 30, 0}, {0, 0, 0}}}, 20},
        // The eye at (30, 0, -150): (X, Y, 0) at (160 + 4(X - 30)/3, 100 + 4Y/3).
        {moved, {3, 200, {{30, 0, 0}, {52.5f, 0, 0}, {30, 22.5f, 0}, {0, 0, 0}}}, 30},
    };
    for (const Case& c : cases) {
        FillModel({c.triangle, {2, 9, {{0, 0, 0}, {1, 1, 0}, {0, 0, 0}, {0, 0, 0}}}});  // two corners draw nothing
        const uint8_t* frame = RenderModelFrame(c.settings, c.settings.yaw);
        const std::vector<uint8_t> expected =
            TriangleFrame(BACKGROUND_COLOURS[c.settings.backgroundIndex], c.triangle.colour, c.legs);
        int differing = 0;
        for (int i = 0; i < FRAME_BYTES; ++i) differing += frame[i] != expected[static_cast<size_t>(i)];
        EXPECT_EQ(differing, 0) << "legs " << c.legs;
    }
}

TEST(RenderFrame, TurntableYawsAreEvenlySpacedFromTheStartingYaw) {
    RenderSettings settings;
    settings.yaw = -30.0f;
    settings.turntableFrames = 8;
    const float expected[8] = {-30.0f, 15.0f, 60.0f, 105.0f, 150.0f, 195.0f, 240.0f, 285.0f};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(TurntableYaw(settings, k), expected[k]) << k;
    settings.yaw = 0.0f;
    settings.turntableFrames = 3;
    EXPECT_EQ(TurntableYaw(settings, 1), 120.0f);
    EXPECT_EQ(TurntableYaw(settings, 2), 240.0f);
}

}  // namespace
