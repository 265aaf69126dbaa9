// The status lines the editor writes into the top-left corner of every frame and
// the key list panel it draws over them while keyListShown is 1.
//
// DrawReadouts: the cursor line "CRH x; y; z" at (5, 5), the selected polygon
// "PLG i;" at (5, 15) and one "VTX k OF PLG i" line for every corner that sits
// exactly on the selected corner, from row 25 down in steps of 10. Every number is
// printed as a signed 16-bit value; a corner line that would reach below row 199
// is left out. DrawKeyList: the panel of boxes and command lines, drawn in its
// fixed order with FillRect and DrawSmallText.
#pragma once

namespace facetine {

void DrawReadouts();
void DrawKeyList();

}  // namespace facetine
