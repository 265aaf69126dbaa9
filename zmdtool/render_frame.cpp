/*
 * Draws the model in the editor's global arrays into one static frame, polygon by polygon in list
 * order, so later polygons paint over earlier ones; each call overwrites the picture the previous
 * call returned.
 */
#include "zmdtool/render_frame.h"

#include "display/display.h"
#include "editor/editor_state.h"
#include "editor/model.h"
#include "view3d/camera.h"
#include "view3d/polygon.h"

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
    camera.cameraPosition = settings.origin;
    MoveCameraAlongView(-settings.distance);

    FillFrame(FrameBuffer, BACKGROUND_COLOURS[settings.backgroundIndex]);
    for (int i = 0; i < polygonCount; ++i) {
        const int slot = SLOTS_PER_POLYGON * i;
        DrawPolygon(&coordX[slot], &coordY[slot], &coordZ[slot], vertexCount[i], colour[i]);
    }
    return FrameBuffer;
}

// Computed in double and rounded to float once: yaw -30 with 8 frames gives 15 for k = 1.
float TurntableYaw(const RenderSettings& settings, int32_t k) {
    return static_cast<float>(static_cast<double>(settings.yaw) + 360.0 * k / settings.turntableFrames);
}
