// The camera and picture of a render of the model, with the editor's start-up
// values as defaults.
#pragma once
#include <cstdint>

#include "view3d/camera.h"

namespace zmdtool {

struct RenderSettings {
    float yaw = 0.0f;             // degrees
    float pitch = 0.0f;           // degrees
    float distance = 300.0f;      // eye to origin, >= 0
    bool distanceGiven = false;   // false: the nearest distance that shows the whole model
    view3d::Vec3f origin;         // the point the camera looks at
    bool originGiven = false;     // false with no distance either: the centre of the model
    int16_t backgroundIndex = 0;  // the editor's background choice, 0..4
    int32_t scale = 1;            // pixels of the PNG per frame pixel, 1..16
    int32_t turntableFrames = 0;  // 0: one frame; N: N frames around the model
};

constexpr int32_t MAX_RENDER_SCALE = 16;
constexpr int32_t MAX_TURNTABLE_FRAMES = 3600;

}  // namespace zmdtool
