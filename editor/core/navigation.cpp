/*
 * Changes the shared editor state one key command at a time; cursor and camera origin move by the
 * same step, read afresh at each call, so a changed step counts from the next move on.
 */
#include "editor/core/navigation.h"

#include "editor/core/editor_state.h"

namespace facetine {

namespace {

float Step() { return static_cast<float>(editor.cursorStep); }

}  // namespace

void CursorRight() { editor.cursorPos.x = editor.cursorPos.x + Step(); }
void CursorLeft() { editor.cursorPos.x = editor.cursorPos.x - Step(); }
void CursorDown() { editor.cursorPos.y = editor.cursorPos.y + Step(); }
void CursorUp() { editor.cursorPos.y = editor.cursorPos.y - Step(); }
void CursorAway() { editor.cursorPos.z = editor.cursorPos.z + Step(); }
void CursorToward() { editor.cursorPos.z = editor.cursorPos.z - Step(); }

void IncreaseCursorStep() {
    if (editor.cursorStep < 5) editor.cursorStep = static_cast<int16_t>(editor.cursorStep + 1);
}

void DecreaseCursorStep() {
    if (editor.cursorStep > 1) editor.cursorStep = static_cast<int16_t>(editor.cursorStep - 1);
}

// Takes the position as it is now; later cursor moves leave the origin where it was put.
void SetCameraOriginToCursor() { editor.cameraOrigin = editor.cursorPos; }
void CameraOriginAway() { editor.cameraOrigin.z = editor.cameraOrigin.z + Step(); }
void CameraOriginToward() { editor.cameraOrigin.z = editor.cameraOrigin.z - Step(); }

// Only a value of exactly 2 wraps: 0 becomes 1, and 1 becomes 2 and then 0.
void ToggleCursorColourMode() {
    editor.cursorColourMode = static_cast<int16_t>(editor.cursorColourMode + 1);
    if (editor.cursorColourMode == 2) editor.cursorColourMode = 0;
}

}  // namespace facetine
