/*
 * Draws the three-corner figure at the 3D cursor through DrawPolygon, with the colour worked out
 * afresh from the editor state on each call.
 */
#include "editor/core/cursor_figure.h"

#include "editor/core/editor_state.h"
#include "view3d/polygon.h"

using facetine::CursorFigureColour;
using view3d::Vec3f;

namespace facetine {

uint8_t CursorFigureColour() {
    // Any mode other than 1 adds 64, so shade 5 is drawn as 69.
    const int16_t base =
        editor.cursorColourMode == 1 ? editor.cursorColour : static_cast<int16_t>(editor.cursorColour + 64);
    return static_cast<uint8_t>(base);
}

}  // namespace facetine

void DrawCursorFigure() {
    const Vec3f c = editor.cursorPos;
    const float xs[3] = {c.x, c.x + 10.0f, c.x + 4.0f};
    const float ys[3] = {c.y, c.y + 8.0f, c.y + 14.0f};
    const float zs[3] = {c.z, c.z - 10.0f, c.z - 4.0f};
    DrawPolygon(xs, ys, zs, 3, CursorFigureColour());
}
