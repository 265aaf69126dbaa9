// Marks a line of OUTLINE_COLOUR pixels between (lineX0, lineY0) and (lineX1, lineY1).
// The endpoints are working storage: set all four before every call.
#pragma once
#include <cstdint>

extern int32_t lineX0, lineY0, lineX1, lineY1;

void DrawLine();
