// Selecting corners and polygons: Backslash, "v", "s" and "n".
#include <cmath>
#include <limits>

#include "editor/core/commands.h"
#include "model/corners.h"
#include "editor/core/editor_state.h"
#include "model/model.h"
#include "view3d/camera.h"

using model::CornerAt;
using model::CornersOf;
using model::SlotOf;

namespace facetine {

namespace {

// Clears the corner selection and tells whether there was one: on a selected
// corner the two corner keys only deselect.
bool DeselectCorner() {
    const bool wasSelected = editor.selectedVertexPolygon >= 0;
    editor.selectedVertexPolygon = -1;
    editor.selectedVertexIndex = -1;
    return wasSelected;
}

// Selects corner k of polygon i and puts the cursor exactly on it.
void SelectCornerAndJump(int i, int k) {
    editor.selectedVertexPolygon = static_cast<int16_t>(i);
    editor.selectedVertexIndex = static_cast<int16_t>(k);
    editor.cursorPos = CornerAt(SlotOf(i, k));
}

float SquaredDistanceToCursor(float x, float y, float z) {
    const float dx = x - editor.cursorPos.x;
    const float dy = y - editor.cursorPos.y;
    const float dz = z - editor.cursorPos.z;
    const float sum = dx * dx + dy * dy;
    return sum + dz * dz;
}

// Selects the corner of the model with the smallest distance below `best` and puts
// the cursor on it; equal distances keep the earlier corner, and a NaN distance
// (a corner that does not count) never wins.
template <typename Distance>
void SelectNearestCorner(float best, Distance distance) {
    if (DeselectCorner()) return;
    int bestPolygon = -1, bestCorner = -1;
    for (int i = 0; i < polygonCount; ++i) {
        for (int k = 0; k < CornersOf(i); ++k) {
            const float d = distance(SlotOf(i, k));
            if (d < best) {
                best = d;
                bestPolygon = i;
                bestCorner = k;
            }
        }
    }
    if (bestPolygon >= 0) SelectCornerAndJump(bestPolygon, bestCorner);
}

}  // namespace

void SelectCornerNearCursor() {
    SelectNearestCorner(std::numeric_limits<float>::infinity(),
                        [](int slot) { return SquaredDistanceToCursor(coordX[slot], coordY[slot], coordZ[slot]); });
}

void SelectCornerNearPointer() {
    SelectNearestCorner(1000.0f, [](int slot) {
        if (!ProjectPoint(coordX[slot], coordY[slot], coordZ[slot])) return std::numeric_limits<float>::quiet_NaN();
        // Visible corners project strictly inside the view window, so the integer
        // differences are small.
        const int32_t dx = editor.pointerX - projectedX;
        const int32_t dy = editor.pointerY - projectedY;
        return static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    });
}

void SelectPolygonNearCursor() {
    if (editor.selectedPolygon >= 0) {
        editor.selectedPolygon = -1;
        return;
    }
    float best = 1.0e9f;
    for (int i = 0; i < polygonCount; ++i) {
        const int n = CornersOf(i);
        float sumX = 0.0f, sumY = 0.0f, sumZ = 0.0f;
        for (int k = 0; k < n; ++k) {
            const int slot = SlotOf(i, k);
            sumX = sumX + coordX[slot];
            sumY = sumY + coordY[slot];
            sumZ = sumZ + coordZ[slot];
        }
        // A polygon without corners gives 0/0, a NaN that never compares below best.
        const float count = static_cast<float>(n);
        const float d = SquaredDistanceToCursor(sumX / count, sumY / count, sumZ / count);
        if (d < best) {
            best = d;
            editor.selectedPolygon = static_cast<int16_t>(i);
        }
    }
}

void SelectNextPolygon() {
    editor.selectedPolygon = static_cast<int16_t>(editor.selectedPolygon + 1);
    if (editor.selectedPolygon >= polygonCount) editor.selectedPolygon = -1;
}

}  // namespace facetine
