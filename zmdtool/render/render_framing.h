// The camera distance at which a render shows the whole model: for render without
// --distance.
#pragma once
#include <cstdint>

#include "zmdtool/render/render_settings.h"

namespace zmdtool {

// Margin in pixels kept free inside the view window around the framed model.
constexpr double FRAMING_MARGIN = 3.0;

// For the model in storage: without --origin the camera looks at the centre of the
// box of its finite corners; the distance becomes the smallest at which every
// finite corner lies in front of the eye and inside the view window with the
// margin, at settings' pitch and at the yaw of every frame (one, or each turntable
// frame). An empty model keeps the editor's distance of 300.
void FrameWholeModel(RenderSettings& settings);

}  // namespace zmdtool
