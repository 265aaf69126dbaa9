// Commands that edit the polygon list as a whole: "p", "b", "h" and "t".
#include "editor/core/commands.h"
#include "model/corners.h"
#include "editor/core/editor_state.h"
#include "model/model.h"

using model::CornerAt;
using model::SetCorner;
using model::SlotOf;
using model::TranslatePolygon;
using view3d::Vec3f;

namespace facetine {

namespace {

// One polygon lifted out of the storage: all four slots, its count and colour.
struct PolygonCopy {
    Vec3f corner[SLOTS_PER_POLYGON];
    uint8_t count;
    uint8_t colour;
};

PolygonCopy LiftPolygon(int i) {
    PolygonCopy copy{};
    for (int k = 0; k < SLOTS_PER_POLYGON; ++k) copy.corner[k] = CornerAt(SlotOf(i, k));
    copy.count = vertexCount[i];
    copy.colour = colour[i];
    return copy;
}

void PutPolygon(int i, const PolygonCopy& copy) {
    for (int k = 0; k < SLOTS_PER_POLYGON; ++k) SetCorner(SlotOf(i, k), copy.corner[k]);
    vertexCount[i] = copy.count;
    colour[i] = copy.colour;
}

// Group `to` := group `from`: all four slots, the count and the colour.
void CopyGroup(int from, int to) { PutPolygon(to, LiftPolygon(from)); }

}  // namespace

// The moved polygon is held in a copy of its own rather than in the pending group,
// so corners the user has placed but not joined stay where they were put.
void MoveSelectedLast() {
    const int s = editor.selectedPolygon;
    if (s >= 0 && s < polygonCount - 1) {
        const PolygonCopy moved = LiftPolygon(s);
        for (int i = s; i < polygonCount - 1; ++i) CopyGroup(i + 1, i);
        PutPolygon(polygonCount - 1, moved);
    }
    editor.selectedPolygon = static_cast<int16_t>(polygonCount - 1);
}

void MoveSelectedFirst() {
    const int s = editor.selectedPolygon;
    if (s >= 1 && s < polygonCount) {
        const PolygonCopy moved = LiftPolygon(s);
        for (int i = s; i >= 1; --i) CopyGroup(i - 1, i);
        PutPolygon(0, moved);
    }
    if (polygonCount > 0) editor.selectedPolygon = 0;
}

void WarpModel() {
    for (int i = 0; i < polygonCount; ++i) TranslatePolygon(i, editor.cursorPos);
}

void SplitQuads() {
    for (int i = 0; i < polygonCount; ++i) {
        if (vertexCount[i] != 4 || polygonCount >= MAX_POLYGONS) continue;
        const int first = SlotOf(i, 0);
        const Vec3f p0 = CornerAt(first), p2 = CornerAt(first + 2), p3 = CornerAt(first + 3);
        vertexCount[i] = 3;  // (P0, P1, P2); the fourth slot keeps P3
        // Every later polygon and the pending group move one group up; at 999
        // polygons the pending group lands in the spare group.
        for (int j = polygonCount; j >= i + 1; --j) CopyGroup(j, j + 1);
        polygonCount = static_cast<int16_t>(polygonCount + 1);
        // The second triangle (P2, P3, P0) keeps the winding and shares P0-P2; its
        // fourth slot keeps what the group held before.
        const int second = first + SLOTS_PER_POLYGON;
        colour[i + 1] = colour[i];
        SetCorner(second, p2);
        SetCorner(second + 1, p3);
        SetCorner(second + 2, p0);
        vertexCount[i + 1] = 3;
        ++i;  // go on after the new triangle
    }
}

}  // namespace facetine
