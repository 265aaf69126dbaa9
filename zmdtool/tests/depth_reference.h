// A depth-buffered reference picture of the model in storage, and how far a frame
// drawn in list order (the editor's painter's order) departs from it.
//
// Each polygon covers exactly the pixels the editor's rasterizer gives it, drawn
// alone. Its depth at a pixel is that of its plane along the pixel's ray, over the
// pixel's neighbourhood of one pixel either way, within the depths of its corners:
// an interval, because a pixel on an edge belongs to both polygons beside it. The
// polygons that may be nearest at a pixel are those whose interval starts before
// every covering polygon's interval ends; the painted pixel is right when it shows
// the colour of one of them. Everything is in double precision from the stored
// float coordinates; nothing of the import's ordering is used.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "display/display.h"
#include "display/palette.h"
#include "display/platform.h"
#include "model/model.h"
#include "model/model_drawing.h"
#include "view3d/camera.h"
#include "view3d/polygon.h"
#include "zmdtool/render/render_frame.h"

namespace depth_reference {

struct Comparison {
    int64_t modelPixels = 0;  // pixels some polygon covers
    int64_t differing = 0;    // of those, pixels the painted frame shows wrongly
    double Share() const { return modelPixels == 0 ? 0.0 : static_cast<double>(differing) / modelPixels; }
};

struct Cover {
    int32_t polygon;
    double nearest, farthest;  // depth interval at the pixel
};

// Compares painted (320 x 200 RGB, as zmdtool render writes it at scale 1) with
// the depth-buffered picture of the model in storage at the camera of yaw and
// pitch looking at the origin from distance.
inline Comparison Compare(const std::vector<uint8_t>& painted, float yaw, float pitch, float distance) {
    // The palette as the render shows it.
    display::ResetPlatform();
    display::LoadColourRamps();
    zmdtool::PrepareRenderer();
    std::vector<std::array<uint8_t, 3>> rgbOf(256);
    {
        std::vector<uint8_t> screen(static_cast<size_t>(display::FRAME_BYTES) * 3);
        for (int c = 0; c < 256; ++c) {
            FillFrame(FrameBuffer, static_cast<int16_t>(c));
            CopyFrame(VideoMemory, FrameBuffer);
            display::ScreenToRgb(screen.data());
            rgbOf[static_cast<size_t>(c)] = {screen[0], screen[1], screen[2]};
        }
    }
    camera = Camera{};
    InitCameraConstants();
    camera.nearDistance = 1.0f;
    camera.yaw = yaw;
    camera.pitch = pitch;
    UpdateCameraTrig();
    model::PlaceEye(view3d::Vec3f{}, distance);

    const double y = yaw * DEG_TO_RAD, p = pitch * DEG_TO_RAD;
    const double forward[3] = {-std::sin(y) * std::cos(p), std::sin(p), std::cos(y) * std::cos(p)};
    const double right[3] = {std::cos(y), 0.0, std::sin(y)};
    const double down[3] = {std::sin(y) * std::sin(p), std::cos(p), -std::cos(y) * std::sin(p)};
    const double eye[3] = {-distance * forward[0], -distance * forward[1], -distance * forward[2]};

    std::vector<std::vector<Cover>> covers(static_cast<size_t>(display::FRAME_BYTES));
    for (int i = 0; i < polygonCount; ++i) {
        const int n = vertexCount[i];
        if (n != 3 && n != 4) continue;
        const int slot = SLOTS_PER_POLYGON * i;
        // The corners in camera space, the plane n . q = d through them.
        double q[4][3];
        double low = INFINITY, high = -INFINITY;
        for (int k = 0; k < n; ++k) {
            const double w[3] = {coordX[slot + k] - eye[0], coordY[slot + k] - eye[1], coordZ[slot + k] - eye[2]};
            q[k][0] = w[0] * right[0] + w[1] * right[1] + w[2] * right[2];
            q[k][1] = w[0] * down[0] + w[1] * down[1] + w[2] * down[2];
            q[k][2] = w[0] * forward[0] + w[1] * forward[1] + w[2] * forward[2];
            low = std::min(low, q[k][2]);
            high = std::max(high, q[k][2]);
        }
        double normal[3] = {0.0, 0.0, 0.0}, centre[3] = {0.0, 0.0, 0.0};
        for (int k = 0; k < n; ++k) {
            const double* a = q[k];
            const double* b = q[(k + 1) % n];
            normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
            normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
            normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
            for (int c = 0; c < 3; ++c) centre[c] += a[c] / n;
        }
        const double d = normal[0] * centre[0] + normal[1] * centre[1] + normal[2] * centre[2];
        auto depthAt = [&](double sx, double sy) {
            // The ray t (sx / 200, sy / 200, 1) meets the plane at t.
            const double along = normal[0] * sx / 200.0 + normal[1] * sy / 200.0 + normal[2];
            const double t = along != 0.0 ? d / along : INFINITY;
            return std::isfinite(t) && t > 0.0 ? std::clamp(t, low, high) : high;
        };

        FillFrame(FrameBuffer, 0);
        DrawPolygon(&coordX[slot], &coordY[slot], &coordZ[slot], static_cast<uint16_t>(n), 1);
        for (int pixel = 0; pixel < display::FRAME_BYTES; ++pixel) {
            if (FrameBuffer[pixel] == 0) continue;
            const double sx = pixel % display::SCREEN_WIDTH - 160.0, sy = pixel / display::SCREEN_WIDTH - 100.0;
            double nearest = INFINITY, farthest = -INFINITY;
            for (const double dx : {-1.0, 1.0}) {
                for (const double dy : {-1.0, 1.0}) {
                    const double t = depthAt(sx + dx, sy + dy);
                    nearest = std::min(nearest, t);
                    farthest = std::max(farthest, t);
                }
            }
            covers[static_cast<size_t>(pixel)].push_back({i, nearest, farthest});
        }
    }

    Comparison result;
    for (size_t pixel = 0; pixel < covers.size(); ++pixel) {
        const std::vector<Cover>& here = covers[pixel];
        if (here.empty()) continue;
        ++result.modelPixels;
        double bound = INFINITY;
        for (const Cover& c : here) bound = std::min(bound, c.farthest);
        bool right = false;
        for (const Cover& c : here) {
            if (c.nearest > bound) continue;
            const std::array<uint8_t, 3>& rgb = rgbOf[colour[c.polygon]];
            right =
                right || std::equal(rgb.begin(), rgb.end(), painted.begin() + static_cast<std::ptrdiff_t>(3 * pixel));
        }
        result.differing += !right;
    }
    return result;
}

}  // namespace depth_reference
