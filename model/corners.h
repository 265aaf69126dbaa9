// Reading and writing one slot of the model's coordinate arrays as a point.
#pragma once
#include "model/model.h"
#include "view3d/camera.h"

inline int SlotOf(int polygon, int corner) { return SLOTS_PER_POLYGON * polygon + corner; }

inline view3d::Vec3f CornerAt(int slot) { return view3d::Vec3f{coordX[slot], coordY[slot], coordZ[slot]}; }

inline void SetCorner(int slot, const view3d::Vec3f& p) {
    coordX[slot] = p.x;
    coordY[slot] = p.y;
    coordZ[slot] = p.z;
}

// Adds `by` to every corner in use of the polygon; unused slots stay as they are.
inline void TranslatePolygon(int polygon, const view3d::Vec3f& by) {
    for (int k = 0; k < CornersOf(polygon); ++k) {
        const int slot = SlotOf(polygon, k);
        coordX[slot] = coordX[slot] + by.x;
        coordY[slot] = coordY[slot] + by.y;
        coordZ[slot] = coordZ[slot] + by.z;
    }
}
