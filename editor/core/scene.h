// The 3D part of every frame, drawn after the eye has been placed: every model
// polygon in list order (colour 254 for the selected one), a small flashing
// diamond for each corner waiting in the pending group, a larger one on the
// selected corner, then the cursor figure on top of everything.
//
// The markers change colour with the timer: with t ticks since start the pending
// markers are 193 - 16 * (t mod 4) and the selected-corner marker 254 - 8 * (t mod 4).
#pragma once
#include <cstdint>

#include "model/model_drawing.h"
#include "view3d/camera.h"

namespace facetine {

uint8_t PendingMarkerColour(uint32_t ticks);
uint8_t SelectedCornerColour(uint32_t ticks);

// Draws one diamond marker of the given half-size around slot `slot` of the model.
void DrawCornerMarker(int slot, float halfSize, uint8_t markerColour);

// Draws the model, the markers and the cursor figure into the FrameBuffer.
void DrawScene(uint32_t ticks);

}  // namespace facetine
