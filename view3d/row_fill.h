// The row fill of the polygon rasterizer. On every row y from minY to maxY it looks
// at the scan window, columns minX .. maxX + 1 (the last column is only read):
// from the first pixel of value 255 (OUTLINE_COLOUR) it paints through the end of
// the second run of 255, or through the end of the first run when there is no
// second; a run that reaches the last column ends the paint at maxX. Any 255
// counts, whoever wrote it. Needs 35 <= minX <= maxX <= 285 and 10 <= minY,
// maxY <= 190 (the view window), which also keeps its reads inside the frame.
#pragma once
#include <cstdint>

namespace view3d {

void FillRows(int32_t minY, int32_t maxY, int32_t minX, int32_t maxX, uint8_t colour);

// Paints columns from .. to of row y, both included; nothing when to < from.
void PaintRow(int32_t y, int32_t from, int32_t to, uint8_t colour);

}  // namespace view3d
