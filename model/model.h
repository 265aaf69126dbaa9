// The one polygon model the editor works on: up to 1000 polygons of at most four
// corners, stored as parallel arrays. Polygon i owns slots 4i..4i+3 of coordX,
// coordY, coordZ. The group right after the last polygon is the pending group,
// where placed corners wait; the storage keeps one spare group so that the pending
// group exists even with 1000 polygons and no command ever writes outside it.
#pragma once
#include <cstdint>

constexpr int16_t MAX_POLYGONS = 1000;
constexpr int SLOTS_PER_POLYGON = 4;

namespace model {

constexpr int MODEL_GROUPS = MAX_POLYGONS + 1;  // the spare group included
constexpr int MODEL_SLOTS = MODEL_GROUPS * SLOTS_PER_POLYGON;

}  // namespace model

extern int16_t polygonCount;  // polygons in use, 0..1000
extern float coordX[model::MODEL_SLOTS];
extern float coordY[model::MODEL_SLOTS];
extern float coordZ[model::MODEL_SLOTS];
extern uint8_t vertexCount[model::MODEL_GROUPS];
extern uint8_t colour[model::MODEL_GROUPS];

namespace model {

// Empties the model and clears all storage to zero.
void ClearModel();

// The polygons in use that lie within the storage: the count, held to 0..1000
// whatever a file or a command put there, so that no loop leaves the arrays.
inline int PolygonsInStorage() {
    return polygonCount < 0 ? 0 : (polygonCount > MAX_POLYGONS ? MAX_POLYGONS : polygonCount);
}

// Corners of polygon i that take part in per-corner loops: its count, but never
// more than the four slots of its group (a file may hold larger counts).
inline int CornersOf(int polygon) {
    const int n = vertexCount[polygon];
    return n < SLOTS_PER_POLYGON ? n : SLOTS_PER_POLYGON;
}

}  // namespace model
