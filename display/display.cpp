#include "display/display.h"

#include <cfenv>
#include <cstring>

using display::FRAME_BYTES;
using display::SCREEN_HEIGHT;
using display::SCREEN_WIDTH;

namespace {
// Storage of the visible frame; the host reads it to show the screen.
uint8_t videoStorage[FRAME_BYTES];
}

uint8_t* FrameBuffer = nullptr;
uint8_t* VideoMemory = videoStorage;
int16_t FrameDwords = FRAME_BYTES / 4;
uint16_t RowOffsets[SCREEN_HEIGHT];

void InitRowOffsets() {
    for (int i = 0; i < SCREEN_HEIGHT; ++i) RowOffsets[i] = static_cast<uint16_t>(i * SCREEN_WIDTH);
        // Mask every floating-point exception: a division by zero gives an infinity and
        // an invalid operation a quiet NaN, and nothing traps. That is the host's default;
        // this undoes any trap a library may have enabled.
#if defined(__GLIBC__)
    fedisableexcept(FE_ALL_EXCEPT);
#endif
}

static uint32_t Replicate(int16_t colour) {
    const uint32_t c = static_cast<uint8_t>(colour);
    return c | (c << 8) | (c << 16) | (c << 24);
}

void FillFrame(uint8_t* frame, int16_t colour) {
    const uint32_t word = Replicate(colour);
    for (int i = 0; i < FrameDwords; ++i) std::memcpy(frame + 4 * i, &word, 4);
}

// Clipping, in this order: negative x0, y0 become 0; x1 >= 320 becomes 319 and
// y1 >= 200 becomes 199; a far corner above 0 replaces the size (x1 - x0, y1 - y0;
// the far corner is exclusive); a size reaching past the screen is cut to it; a
// width or height below 1 draws nothing. So the corner form never reaches column
// 319 or row 199, and with a negative x0 the size form keeps its width from column 0.
void FillRect(uint8_t* frame, int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t width, int16_t height,
              int16_t colour) {
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 >= SCREEN_WIDTH) x1 = SCREEN_WIDTH - 1;
    if (y1 >= SCREEN_HEIGHT) y1 = SCREEN_HEIGHT - 1;
    if (x1 > 0) width = static_cast<int16_t>(x1 - x0);
    if (y1 > 0) height = static_cast<int16_t>(y1 - y0);
    // The sums are 16-bit in the original; wider here so that no argument can wrap
    // them into a write outside the frame.
    if (int32_t(x0) + width >= SCREEN_WIDTH) width = static_cast<int16_t>(SCREEN_WIDTH - x0);
    if (int32_t(y0) + height >= SCREEN_HEIGHT) height = static_cast<int16_t>(SCREEN_HEIGHT - y0);
    if (width < 1 || height < 1) return;

    const uint32_t word = Replicate(colour);
    const uint8_t byte = static_cast<uint8_t>(colour);
    uint8_t* row = frame + y0 * SCREEN_WIDTH + x0;
    for (int r = 0; r < height; ++r, row += SCREEN_WIDTH) {
        uint8_t* p = row;
        for (int i = 0; i < width / 4; ++i, p += 4) std::memcpy(p, &word, 4);
        for (int i = 0; i < width % 4; ++i) *p++ = byte;
    }
}

void CopyFrame(uint8_t* destination, const uint8_t* source) {
    std::memcpy(destination, source, static_cast<size_t>(FrameDwords) * 4);
}
