// The cursor keys, the cursor step, the camera origin keys and the cursor colour
// mode. The cursor moves along the world axes by cursorStep whole units, keeping
// any fraction it has; cursorStep stays within 1..5.
#pragma once

namespace facetine {

void CursorRight();         // Right: x + step
void CursorLeft();          // Left: x - step
void CursorDown();          // Down: y + step
void CursorUp();            // Up: y - step
void CursorAway();          // Page Up: z + step
void CursorToward();        // Page Down: z - step
void IncreaseCursorStep();  // Ctrl+Up: up to 5
void DecreaseCursorStep();  // Ctrl+Down: down to 1

void SetCameraOriginToCursor();  // "o"
void CameraOriginAway();         // Ctrl+Page Up: origin z + step
void CameraOriginToward();       // Ctrl+Page Down: origin z - step

void ToggleCursorColourMode();  // "x": 0, 1, 0, ...

}  // namespace facetine
