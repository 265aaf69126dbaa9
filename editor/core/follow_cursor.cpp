// The selection follows the cursor after every key.
#include "display/input.h"
#include "editor/core/commands.h"
#include "model/corners.h"
#include "editor/core/editor_state.h"
#include "model/model.h"

using view3d::Vec3f;

namespace {

bool SamePoint(const Vec3f& a, const Vec3f& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The selected corner goes onto the cursor. Corners of the model that sat exactly
// where it was go with it, as if welded, unless Caps Lock is on.
void DragSelectedCorner() {
    const int selected = SlotOf(editor.selectedVertexPolygon, editor.selectedVertexIndex);
    const Vec3f old = CornerAt(selected);
    SetCorner(selected, editor.cursorPos);
    if (*KeyboardFlags & KB_CAPS_LOCK) return;
    for (int i = 0; i < polygonCount; ++i) {
        for (int k = 0; k < CornersOf(i); ++k) {
            const int slot = SlotOf(i, k);
            if (SamePoint(CornerAt(slot), old)) SetCorner(slot, editor.cursorPos);
        }
    }
}

// The selected polygon moves by as much as the cursor moved during this key.
void DragSelectedPolygon() {
    const float dx = editor.cursorPos.x - editor.previousCursorPos.x;
    const float dy = editor.cursorPos.y - editor.previousCursorPos.y;
    const float dz = editor.cursorPos.z - editor.previousCursorPos.z;
    TranslatePolygon(editor.selectedPolygon, Vec3f{dx, dy, dz});
}

}  // namespace

void FollowCursor() {
    if (editor.selectedVertexPolygon >= 0) DragSelectedCorner();
    if (editor.selectedPolygon >= 0) DragSelectedPolygon();
}
