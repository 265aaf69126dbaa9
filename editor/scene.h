// The 3D part of every frame, drawn after the eye has been placed: every model
// polygon in list order (colour 254 for the selected one), a small flashing
// diamond for each corner waiting in the pending group, a larger one on the
// selected corner, then the cursor figure on top of everything.
//
// The markers change colour with the timer: with t ticks since start the pending
// markers are 193 - 16 * (t mod 4) and the selected-corner marker 254 - 8 * (t mod 4).
#pragma once
#include <cstdint>

#include "view3d/camera.h"

constexpr uint8_t SELECTED_POLYGON_COLOUR = 254;

// The eye as every frame places it: on origin, then backed off along the view by
// distance. The angles are the camera's own.
void PlaceEye(const Vec3f& origin, float distance);

// Every model polygon in list order in its own colour, the one numbered selected
// (-1: none) in SELECTED_POLYGON_COLOUR.
void DrawModelPolygons(int selected);

uint8_t PendingMarkerColour(uint32_t ticks);
uint8_t SelectedCornerColour(uint32_t ticks);

// Draws one diamond marker of the given half-size around slot `slot` of the model.
void DrawCornerMarker(int slot, float halfSize, uint8_t markerColour);

// Draws the model, the markers and the cursor figure into the FrameBuffer.
void DrawScene(uint32_t ticks);
