// Test support for the 3D view: a frame the drawing code writes into, the camera
// as at a fresh start, and helpers that describe expected frames as pixel sets.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "display/display.h"
#include "view3d/camera.h"

struct Pixel {
    int x, y;
};

using Frame = std::array<uint8_t, display::FRAME_BYTES>;

inline uint8_t& At(Frame& f, int x, int y) { return f[static_cast<size_t>(y * display::SCREEN_WIDTH + x)]; }
inline uint8_t At(const Frame& f, int x, int y) { return f[static_cast<size_t>(y * display::SCREEN_WIDTH + x)]; }

// Lists up to `limit` differing pixels, so that a failure shows where it lies.
inline std::string FrameDifferences(const Frame& expected, const Frame& actual, int limit = 20) {
    std::ostringstream out;
    int shown = 0, total = 0;
    for (int y = 0; y < display::SCREEN_HEIGHT; ++y)
        for (int x = 0; x < display::SCREEN_WIDTH; ++x)
            if (At(expected, x, y) != At(actual, x, y)) {
                if (shown++ < limit)
                    out << "(" << x << ", " << y << ") expected " << int(At(expected, x, y)) << " got "
                        << int(At(actual, x, y)) << "\n";
                ++total;
            }
    if (total > 0) out << total << " pixels differ\n";
    return out.str();
}

inline testing::AssertionResult FramesEqual(const char*, const char*, const Frame& expected, const Frame& actual) {
    const std::string diff = FrameDifferences(expected, actual);
    if (diff.empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << diff;
}

#define EXPECT_FRAME_EQ(expected, actual) EXPECT_PRED_FORMAT2(FramesEqual, expected, actual)

// A frame of one background colour, FrameBuffer pointed at it, and the camera as
// the editor has it at start-up: eye at (0, 0, -300), all angles 0, near distance 1.
class FrameTest : public testing::Test {
protected:
    Frame frame{};
    Frame expected{};

    void SetUp() override {
        frame.fill(0);
        expected.fill(0);
        FrameBuffer = frame.data();
        InitRowOffsets();
        camera = Camera{};
        InitCameraConstants();
        camera.nearDistance = 1.0f;
        MoveCameraAlongView(-300.0f);
    }

    static void Set(Frame& f, std::initializer_list<Pixel> pixels, uint8_t value) {
        for (const Pixel& p : pixels) At(f, p.x, p.y) = value;
    }
    static void SetRow(Frame& f, int y, int x0, int x1, uint8_t value) {
        for (int x = x0; x <= x1; ++x) At(f, x, y) = value;
    }
    static int Count(const Frame& f, uint8_t value) {
        int n = 0;
        for (uint8_t p : f) n += p == value;
        return n;
    }
};
