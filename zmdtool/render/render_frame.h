// The editor's frame of the model in storage for a given camera, drawn into the
// FrameBuffer through the editor's own rasterizer: the background, then every
// polygon in list order in its own colour. No cursor, markers, readouts or pointer.
#pragma once
#include <cstdint>

#include "zmdtool/render/render_settings.h"

namespace zmdtool {

// Sets up the frame buffer, row offsets and camera constants once, as the editor's
// start-up does; safe to call again.
void PrepareRenderer();

// Places the camera as the editor does (eye at origin, backed off by distance along
// the view, near distance 1) with the angles of settings, but with yaw in place of
// settings.yaw, and draws the frame. Returns the FrameBuffer (64000 indices).
const uint8_t* RenderModelFrame(const RenderSettings& settings, float yaw);

// The yaw of turntable frame k of frames: settings.yaw + 360 k / frames, in double
// and stored as float.
float TurntableYaw(const RenderSettings& settings, int32_t k);

}  // namespace zmdtool
