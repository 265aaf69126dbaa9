// The editing commands behind the keys: free functions on the model and `editor`.
// Each takes effect at once and silently; a command whose precondition fails does
// nothing. None writes outside the storage: the spare group after polygon 999 is the
// pending group at 1000 polygons. FollowCursor runs after every key and makes the
// selected corner (and the corners welded to it) and the selected polygon follow
// the cursor. Which key runs which command is DispatchKey's business.
#pragma once
#include <cstdint>

namespace facetine {

// Pending corners and polygons.
void PlaceCorner();    // Space: the cursor becomes the next pending corner (up to 4)
void CreatePolygon();  // Enter: 3 or 4 pending corners become the newest polygon
void CancelLast();     // Backspace: drop the last pending corner, else the latest polygon

// Cursor colour and the colours of all polygons.
void BrightenCursorColour();    // "+": up to 62
void DarkenCursorColour();      // "-": down to 1
void TakeColourFromSelected();  // ".": cursorColour := colour of the selected polygon
void GiveColourToSelected();    // ":": selected polygon := cursorColour
void IncreaseContrast();        // "C"
void DecreaseContrast();        // "c"
void IncreaseLuminosity();      // "L"
void DecreaseLuminosity();      // "l"

// Selections.
void SelectCornerNearCursor();   // Backslash: toggle; the cursor jumps onto the corner
void SelectCornerNearPointer();  // "v": the same, nearest visible corner to the pointer
void SelectPolygonNearCursor();  // "s": toggle; nearest centroid
void SelectNextPolygon();        // "n"

// Whole-list edits.
void MoveSelectedLast();   // "p": selected polygon to the end, or select the last one
void MoveSelectedFirst();  // "b": selected polygon to the front, or select the first one
void WarpModel();          // "h": add the cursor position to every corner
void SplitQuads();         // "t": every four-corner polygon becomes two triangles

}  // namespace facetine

// Drags the selected corner with its welded corners onto the cursor (Caps Lock
// frees it from them), then moves the selected polygon by the cursor's movement
// since previousCursorPos.
void FollowCursor();
