/*
 * Turns one poll of the mouse into a pointer move, a camera turn or a distance change, the button
 * mask choosing exactly one of them per call.
 */
#include "editor/core/mouse.h"

#include "display/input.h"
#include "editor/core/editor_state.h"
#include "view3d/camera.h"

namespace {
int16_t Clamp(int32_t value, int16_t low, int16_t high) {
    return static_cast<int16_t>(value < low ? low : (value > high ? high : value));
}
}  // namespace

void HandleMouse() {
    MouseButtons = 0;
    PollMouse();
    const int16_t dx = MouseDeltaX;
    const int16_t dy = MouseDeltaY;

    if (MouseButtons == 0) {
        // Summed wider than 16 bits, so a large motion ends on the edge it heads for.
        editor.pointerX = Clamp(int32_t(editor.pointerX) + dx, 0, 319);
        editor.pointerY = Clamp(int32_t(editor.pointerY) + dy, 0, 199);
    } else if (MouseButtons == 1) {
        camera.yaw = camera.yaw - static_cast<float>(dx);
        camera.pitch = camera.pitch - static_cast<float>(dy);
        UpdateCameraTrig();
    } else {
        // Both axes add up before the floor is applied: from distance 2, dx 5 and dy -8 give 7,
        // then -1, which is held at 0.
        editor.cameraDistance = editor.cameraDistance + static_cast<float>(dx);
        editor.cameraDistance = editor.cameraDistance + static_cast<float>(dy);
        if (editor.cameraDistance < 0.0f) editor.cameraDistance = 0.0f;
    }
}
