/*
 * Draws the model through the editor's global camera and rasterizer into one static buffer, so
 * each render overwrites the picture that an earlier returned pointer shows.
 */
#include "zmdtool/render/render_frame.h"

#include "display/display.h"
#include "model/model_drawing.h"
#include "view3d/camera.h"

using display::FRAME_BYTES;
using model::DrawModelPolygons;
using model::PlaceEye;

namespace zmdtool {

namespace {
uint8_t frameStorage[FRAME_BYTES];
}

void PrepareRenderer() {
    FrameBuffer = frameStorage;
    InitRowOffsets();
}

const uint8_t* RenderModelFrame(const RenderSettings& settings, float yaw) {
    PrepareRenderer();
    camera = Camera{};
    InitCameraConstants();
    camera.nearDistance = 1.0f;
    camera.yaw = yaw;
    camera.pitch = settings.pitch;
    UpdateCameraTrig();
    PlaceEye(settings.origin, settings.distance);

    FillFrame(FrameBuffer, BACKGROUND_COLOURS[settings.backgroundIndex]);
    DrawModelPolygons(-1);
    return FrameBuffer;
}

float TurntableYaw(const RenderSettings& settings, int32_t k) {
    // Yaw 30 and frame 3 of 12 give 120. The angle is not wrapped at 360, and turntableFrames must
    // not be 0.
    return static_cast<float>(static_cast<double>(settings.yaw) + 360.0 * k / settings.turntableFrames);
}

}  // namespace zmdtool
