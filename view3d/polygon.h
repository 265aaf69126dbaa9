// Draws one flat polygon of 3 or 4 world-space corners into the FrameBuffer,
// clipped to the near plane and the view window; other counts draw nothing.
#pragma once
#include <cstdint>

constexpr uint8_t OUTLINE_COLOUR = 255;  // reserved: the fill scans for it

void DrawPolygon(const float* xs, const float* ys, const float* zs, uint16_t count, uint8_t colour);
