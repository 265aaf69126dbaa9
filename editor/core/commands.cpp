// Pending corners, creating and removing polygons, and the colour commands.
#include "editor/core/commands.h"
#include "model/corners.h"

#include "editor/core/editor_state.h"
#include "model/model.h"

using model::SetCorner;
using model::SlotOf;

namespace facetine {

void PlaceCorner() {
    if (editor.pendingCount >= 4) return;
    // With 1000 polygons this is the spare group, still inside the storage.
    SetCorner(SlotOf(polygonCount, editor.pendingCount), editor.cursorPos);
    editor.pendingCount = static_cast<int16_t>(editor.pendingCount + 1);
}

void CreatePolygon() {
    if (polygonCount >= MAX_POLYGONS || editor.pendingCount < 3) return;
    // The pending corners already sit in the group of the new polygon.
    vertexCount[polygonCount] = static_cast<uint8_t>(editor.pendingCount);
    colour[polygonCount] = static_cast<uint8_t>(editor.cursorColour);
    editor.pendingCount = 0;
    polygonCount = static_cast<int16_t>(polygonCount + 1);
}

void CancelLast() {
    if (editor.pendingCount > 0) {
        editor.pendingCount = static_cast<int16_t>(editor.pendingCount - 1);
        return;
    }
    if (polygonCount <= 0) return;
    const int16_t latest = static_cast<int16_t>(polygonCount - 1);
    if (editor.selectedPolygon == latest) editor.selectedPolygon = -1;
    // A corner of the removed polygon would otherwise point into the pending group,
    // and the next cursor move would drag the pending corners.
    if (editor.selectedVertexPolygon == latest) {
        editor.selectedVertexPolygon = -1;
        editor.selectedVertexIndex = -1;
    }
    polygonCount = latest;
}

void BrightenCursorColour() {
    if (editor.cursorColour < 62) editor.cursorColour = static_cast<int16_t>(editor.cursorColour + 1);
}

void DarkenCursorColour() {
    if (editor.cursorColour > 1) editor.cursorColour = static_cast<int16_t>(editor.cursorColour - 1);
}

void TakeColourFromSelected() {
    if (editor.selectedPolygon >= 0) editor.cursorColour = colour[editor.selectedPolygon];
}

void GiveColourToSelected() {
    if (editor.selectedPolygon >= 0) colour[editor.selectedPolygon] = static_cast<uint8_t>(editor.cursorColour);
}

namespace {

// Stretches (factor above 1) or squeezes every colour about shade 32, kept in 1..62.
// Every step is rounded to float32; the factor is a double.
void ScaleContrast(double factor) {
    for (int i = 0; i < polygonCount; ++i) {
        float v = static_cast<float>(colour[i]) - 32.0f;
        v = static_cast<float>(v * factor);
        v = 32.0f + v;
        if (v < 1.0f) v = 1.0f;
        if (v > 62.0f) v = 62.0f;
        colour[i] = static_cast<uint8_t>(static_cast<int32_t>(v));
    }
}

}  // namespace

void IncreaseContrast() { ScaleContrast(1.1); }
void DecreaseContrast() { ScaleContrast(0.9); }

void IncreaseLuminosity() {
    for (int i = 0; i < polygonCount; ++i) {
        float v = static_cast<float>(colour[i]) + 1.0f;
        if (v > 62.0f) v = 62.0f;
        colour[i] = static_cast<uint8_t>(static_cast<int32_t>(v));
    }
}

void DecreaseLuminosity() {
    for (int i = 0; i < polygonCount; ++i) {
        float v = static_cast<float>(colour[i]) - 1.0f;
        if (v < 1.0f) v = 1.0f;
        colour[i] = static_cast<uint8_t>(static_cast<int32_t>(v));
    }
}

}  // namespace facetine
