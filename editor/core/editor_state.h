// Everything the editor keeps besides the model and the camera. Default member
// values are the state at start-up.
#pragma once
#include <cstdint>

#include "model/model_drawing.h"
#include "view3d/camera.h"

struct EditorState {
    view3d::Vec3f cursorPos;          // the 3D cursor
    view3d::Vec3f previousCursorPos;  // cursor just before the current key was read
    int16_t cursorStep = 5;           // 1..5 world units per cursor key
    int16_t cursorColour = 32;        // colour of new polygons
    int16_t cursorColourMode = 0;
    int16_t pointerX = 160;      // mouse pointer, 0..319
    int16_t pointerY = 100;      // 0..199
    view3d::Vec3f cameraOrigin;  // the point the camera orbits
    float cameraDistance = 300.0f;
    int16_t selectedPolygon = -1;
    int16_t selectedVertexPolygon = -1;
    int16_t selectedVertexIndex = -1;
    int16_t pendingCount = 0;     // corners waiting in the pending group, 0..4
    int16_t backgroundIndex = 0;  // 0..4
    int16_t keyListShown = 0;
    int16_t lastKey = 0;  // last character code; 0 after an extended key
};

extern EditorState editor;
