/*
 * Chooses the camera distance, and the origin if none was given, so that the whole model fits the
 * view. It collects the finite corners from the global model arrays, turns them into the eye's
 * axes for the yaw of each frame, and keeps the largest distance that a corner asks for. One
 * distance thus serves a whole turntable, and the model does not change size between frames.
 */
#include "zmdtool/render/render_framing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/model.h"
#include "view3d/camera.h"
#include "zmdtool/render/render_frame.h"

using model::CornersOf;
using view3d::Vec3f;

namespace zmdtool {

namespace {

constexpr double DEGREES = 0.017453292519943295;
constexpr double FOCAL = 200.0;
constexpr double HALF_WIDTH = 125.0 - FRAMING_MARGIN;  // columns 35..285 around 160
// The editor draws nothing nearer than depth 1; a model smaller than that cannot
// fill the view.
constexpr double NEAREST_DEPTH = 1.001;
constexpr double HALF_HEIGHT = 90.0 - FRAMING_MARGIN;  // rows 10..190 around 100

}  // namespace

void FrameWholeModel(RenderSettings& settings) {
    std::vector<double> points;
    double low[3] = {INFINITY, INFINITY, INFINITY};
    double high[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (int i = 0; i < polygonCount; ++i) {
        for (int k = 0; k < CornersOf(i); ++k) {
            const int slot = SLOTS_PER_POLYGON * i + k;
            const double p[3] = {coordX[slot], coordY[slot], coordZ[slot]};
            // A corner with one bad coordinate is dropped whole, so points keeps three values a
            // corner, as the step of 3 below expects.
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
            for (int a = 0; a < 3; ++a) {
                points.push_back(p[a]);
                low[a] = std::min(low[a], p[a]);
                high[a] = std::max(high[a], p[a]);
            }
        }
    }
    if (points.empty()) return;
    if (!settings.originGiven) {
        settings.origin = Vec3f{static_cast<float>(low[0] + (high[0] - low[0]) / 2.0),
                                static_cast<float>(low[1] + (high[1] - low[1]) / 2.0),
                                static_cast<float>(low[2] + (high[2] - low[2]) / 2.0)};
    }
    const double origin[3] = {settings.origin.x, settings.origin.y, settings.origin.z};
    const int32_t frames = settings.turntableFrames > 0 ? settings.turntableFrames : 1;
    const double pitch = settings.pitch * DEGREES;
    double distance = 0.0;
    for (int32_t frame = 0; frame < frames; ++frame) {
        const double yaw = (settings.turntableFrames > 0 ? TurntableYaw(settings, frame) : settings.yaw) * DEGREES;
        // Unit axes of the eye, at right angles to each other; with yaw and pitch 0 they are x, y
        // and z.
        const double right[3] = {std::cos(yaw), 0.0, std::sin(yaw)};
        const double down[3] = {std::sin(yaw) * std::sin(pitch), std::cos(pitch), -std::cos(yaw) * std::sin(pitch)};
        const double forward[3] = {-std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
        for (size_t i = 0; i < points.size(); i += 3) {
            const double q[3] = {points[i] - origin[0], points[i + 1] - origin[1], points[i + 2] - origin[2]};
            const double u = q[0] * right[0] + q[1] * right[1] + q[2] * right[2];
            const double v = q[0] * down[0] + q[1] * down[1] + q[2] * down[2];
            const double w = q[0] * forward[0] + q[1] * forward[1] + q[2] * forward[2];
            // A corner at depth w + distance appears FOCAL * |u| / (w + distance) pixels from the
            // middle; solving for the distance at the window's edge gives these terms. With u =
            // 61, w = -10 and HALF_WIDTH 122, the first asks for 100 + 10 = 110. Starting from 0
            // keeps the result from going negative.
            distance = std::max({distance, FOCAL * std::fabs(u) / HALF_WIDTH - w,
                                 FOCAL * std::fabs(v) / HALF_HEIGHT - w, NEAREST_DEPTH - w});
        }
    }
    // A little beyond, so that the float rounding of the distance never brings a
    // corner nearer than computed.
    settings.distance = static_cast<float>(distance * (1.0 + 1e-6));
}

}  // namespace zmdtool
