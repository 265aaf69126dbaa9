/*
 * Draws the model first, then markers for the pending corners and the selected corner, and the
 * cursor figure last. Both kinds of marker find their corner by slot number in the coordinate
 * arrays. Their colours depend on the tick count alone and repeat every four ticks.
 */
#include "editor/core/scene.h"

#include "editor/core/cursor_figure.h"
#include "editor/core/editor_state.h"
#include "model/model.h"
#include "model/model_drawing.h"
#include "view3d/polygon.h"

using model::DrawModelPolygons;
using model::MODEL_SLOTS;
using model::PolygonsInStorage;

namespace facetine {

// Ticks 0 to 3 give 193, 177, 161 and 145.
uint8_t PendingMarkerColour(uint32_t ticks) { return static_cast<uint8_t>(193 - 16 * (ticks % 4)); }

uint8_t SelectedCornerColour(uint32_t ticks) { return static_cast<uint8_t>(254 - 8 * (ticks % 4)); }

void DrawCornerMarker(int slot, float halfSize, uint8_t markerColour) {
    // DrawScene checks the selected corner's polygon only for being non-negative, so a number past
    // the storage is stopped here.
    if (slot < 0 || slot >= MODEL_SLOTS) return;
    const float x = coordX[slot], y = coordY[slot], z = coordZ[slot];
    // Four corners on the screen-aligned axes X and Y: above, left, below, right.
    float xs[4] = {x, x - halfSize, x, x + halfSize};
    float ys[4] = {y - halfSize, y, y + halfSize, y};
    float zs[4] = {z, z, z, z};
    DrawPolygon(xs, ys, zs, 4, markerColour);
}

void DrawScene(uint32_t ticks) {
    DrawModelPolygons(editor.selectedPolygon);
    const int polygons = PolygonsInStorage();

    const int pending = editor.pendingCount < 0
                            ? 0
                            : (editor.pendingCount > SLOTS_PER_POLYGON ? SLOTS_PER_POLYGON : editor.pendingCount);
    const uint8_t pendingColour = PendingMarkerColour(ticks);
    // Pending corners lie in the group after the last polygon: with 5 polygons of four slots, they
    // start at slot 20.
    for (int k = 0; k < pending; ++k) DrawCornerMarker(SLOTS_PER_POLYGON * polygons + k, 1.0f, pendingColour);

    if (editor.selectedVertexPolygon >= 0 && editor.selectedVertexIndex >= 0 &&
        editor.selectedVertexIndex < SLOTS_PER_POLYGON)
        DrawCornerMarker(SLOTS_PER_POLYGON * editor.selectedVertexPolygon + editor.selectedVertexIndex, 3.0f,
                         SelectedCornerColour(ticks));

    DrawCursorFigure();
}

}  // namespace facetine
