// The drawing of the model for a camera: the eye placed as every editor frame
// places it, then every polygon in list order through the rasterizer into the
// FrameBuffer. The editor's frame and zmdtool's render both draw through here.
#pragma once
#include <cstdint>

#include "view3d/camera.h"

constexpr uint8_t SELECTED_POLYGON_COLOUR = 254;

// The colours the frame is cleared to, by background choice 0..4.
constexpr uint8_t BACKGROUND_COLOURS[5] = {0, 32, 230, 120, 191};

// The eye as every frame places it: on origin, then backed off along the view by
// distance. The angles are the camera's own.
void PlaceEye(const view3d::Vec3f& origin, float distance);

// Every model polygon in list order in its own colour, the one numbered selected
// (-1: none) in SELECTED_POLYGON_COLOUR.
void DrawModelPolygons(int selected);
