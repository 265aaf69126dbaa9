// Lines of OUTLINE_COLOUR pixels, stepped in 16.16 fixed point from the left end.
//
// Each endpoint coordinate is first limited, compared as unsigned: a column of 320
// or more (or a negative one) becomes 319, a row of 200 or more (or a negative one)
// 199. A vertical line marks every row between its ends, both included. Any other
// line runs from its left end with steps = max(dx, |dy|) + 1, column step
// floor(dx * 65536 / steps) and row step floor(|dy| * 65536 / steps) (negated when
// going up), marking (column >> 16, row >> 16) while the column is below the right
// end's: the right end's column is never marked.
#pragma once
#include <cstdint>

#include "display/display.h"
#include "view3d/polygon.h"

// The line between (x0, y0) and (x1, y1); inline, as the polygon outline calls it
// for every edge.
inline void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    auto limit = [](int32_t value, uint32_t last) {
        return static_cast<uint32_t>(value) > last ? static_cast<int32_t>(last) : value;
    };
    x0 = limit(x0, display::SCREEN_WIDTH - 1);
    y0 = limit(y0, display::SCREEN_HEIGHT - 1);
    x1 = limit(x1, display::SCREEN_WIDTH - 1);
    y1 = limit(y1, display::SCREEN_HEIGHT - 1);

    // Pixel bytes may alias any global, so the frame is reached through a local.
    uint8_t* const frame = FrameBuffer;
    if (x0 == x1) {
        const int32_t top = y0 < y1 ? y0 : y1;
        const int32_t bottom = y0 < y1 ? y1 : y0;
        uint8_t* p = frame + RowOffsets[top] + x0;
        for (int32_t y = top; y <= bottom; ++y, p += display::SCREEN_WIDTH) *p = OUTLINE_COLOUR;
        return;
    }

    // From the left end.
    const bool reversed = x1 < x0;
    const int32_t leftX = reversed ? x1 : x0, leftY = reversed ? y1 : y0;
    const int32_t rightX = reversed ? x0 : x1, rightY = reversed ? y0 : y1;
    const int32_t dx = rightX - leftX;
    const int32_t dy = rightY - leftY;
    const int32_t ady = dy < 0 ? -dy : dy;
    const int32_t steps = (dx > ady ? dx : ady) + 1;
    const uint32_t xStep = static_cast<uint32_t>(dx) * 65536u / static_cast<uint32_t>(steps);
    int32_t yStep = static_cast<int32_t>(static_cast<uint32_t>(ady) * 65536u / static_cast<uint32_t>(steps));
    if (dy < 0) yStep = -yStep;

    // Both accumulators start on whole pixels and the shift truncates. They share
    // one 64-bit word, the row in the upper half and the column in the lower, so
    // one addition steps both: the column stays below 2^25 and never carries into
    // the row. With the endpoints limited to the screen the row stays between the
    // two endpoint rows, so every mark lies in the frame.
    const uint64_t step = (static_cast<uint64_t>(static_cast<uint32_t>(yStep)) << 32) + xStep;
    uint64_t both =
        (static_cast<uint64_t>(static_cast<uint32_t>(leftY * 65536)) << 32) | (static_cast<uint32_t>(leftX) << 16);
    const uint32_t end = static_cast<uint32_t>(rightX) << 16;
    do {
        const uint32_t column = static_cast<uint32_t>(both);
        const int32_t row = static_cast<int32_t>(both >> 32);
        frame[RowOffsets[row >> 16] + (column >> 16)] = OUTLINE_COLOUR;
        both += step;
    } while (static_cast<uint32_t>(both) < end);
}
