/*
 * Hands the endpoints held in four globals to MarkLine; set them before calling.
 */
#include "view3d/line.h"

int32_t lineX0 = 0, lineY0 = 0, lineX1 = 0, lineY1 = 0;

void DrawLine() { MarkLine(lineX0, lineY0, lineX1, lineY1); }
