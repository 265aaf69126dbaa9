// The cursor figure: a small triangle hanging from the 3D cursor, at
// c, c + (10, 8, -10) and c + (4, 14, -4), drawn as an ordinary polygon. In colour
// mode 1 it shows the colour a new polygon would get (the low byte of
// cursorColour); in mode 0 that shade in the next ramp (the low byte of
// cursorColour + 64).
#pragma once
#include <cstdint>

namespace facetine {

uint8_t CursorFigureColour();

}  // namespace facetine

void DrawCursorFigure();
