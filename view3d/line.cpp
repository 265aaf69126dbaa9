#include "view3d/line.h"

#include "display/display.h"
#include "view3d/polygon.h"

int32_t lineX0 = 0, lineY0 = 0, lineX1 = 0, lineY1 = 0;

namespace {

// Compared as unsigned, so a negative value is limited like a large one.
int32_t LimitTo(int32_t value, uint32_t last) {
    return static_cast<uint32_t>(value) > last ? static_cast<int32_t>(last) : value;
}

}  // namespace

void DrawLine() {
    lineX0 = LimitTo(lineX0, SCREEN_WIDTH - 1);
    lineY0 = LimitTo(lineY0, SCREEN_HEIGHT - 1);
    lineX1 = LimitTo(lineX1, SCREEN_WIDTH - 1);
    lineY1 = LimitTo(lineY1, SCREEN_HEIGHT - 1);

    // Pixel bytes may alias any global, so the frame is reached through a local.
    uint8_t* const frame = FrameBuffer;
    if (lineX0 == lineX1) {
        const int32_t top = lineY0 < lineY1 ? lineY0 : lineY1;
        const int32_t bottom = lineY0 < lineY1 ? lineY1 : lineY0;
        uint8_t* p = frame + RowOffsets[top] + lineX0;
        for (int32_t y = top; y <= bottom; ++y, p += SCREEN_WIDTH) *p = OUTLINE_COLOUR;
        return;
    }

    // Drawn from the left end.
    const bool reversed = lineX1 < lineX0;
    const int32_t leftX = reversed ? lineX1 : lineX0, leftY = reversed ? lineY1 : lineY0;
    const int32_t rightX = reversed ? lineX0 : lineX1, rightY = reversed ? lineY0 : lineY1;
    lineX0 = leftX;
    lineY0 = leftY;
    lineX1 = rightX;
    lineY1 = rightY;
    const int32_t dx = lineX1 - lineX0;
    const int32_t dy = lineY1 - lineY0;
    const int32_t ady = dy < 0 ? -dy : dy;
    const int32_t steps = (dx > ady ? dx : ady) + 1;
    const uint32_t xStep = static_cast<uint32_t>(dx) * 65536u / static_cast<uint32_t>(steps);
    int32_t yStep = static_cast<int32_t>(static_cast<uint32_t>(ady) * 65536u / static_cast<uint32_t>(steps));
    if (dy < 0) yStep = -yStep;

    // 16.16 accumulators, both starting on whole pixels; the shift truncates.
    // With the endpoints limited to the screen the row stays between the two
    // endpoint rows, so every mark lies in the frame.
    uint32_t column = static_cast<uint32_t>(lineX0) << 16;
    int32_t row = lineY0 * 65536;
    lineX1 = lineX1 * 65536;
    const uint32_t end = static_cast<uint32_t>(lineX1);
    do {
        frame[RowOffsets[row >> 16] + (column >> 16)] = OUTLINE_COLOUR;
        column += xStep;
        row += yStep;
    } while (column < end);
}
