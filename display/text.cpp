// DrawText and DrawSmallText. Both walk a 16-bit frame offset through the glyph
// cells exactly as a plain frame address would move (a cell past column 319 goes
// on at the start of the next row); a pixel whose offset lies beyond the 64000
// bytes of the frame is left out, so no text and no position writes outside it.
#include "display/text.h"

#include "display/display.h"

using display::FRAME_BYTES;
using display::SCREEN_WIDTH;

namespace {

constexpr int FIRST_CODE = 32;
constexpr int LAST_GLYPH_CODE = 96;  // both fonts end here
constexpr int LAST_TEXT_CODE = 127;  // DrawText stops at bytes above this
constexpr uint8_t BAR_CODE = 36;     // DrawText paints a shaded bar for it

constexpr int ROWS_6X6 = 6;
constexpr int COLUMNS_6X6 = 6;
constexpr int ROWS_3X5 = 5;
constexpr int ADVANCE_3X5 = 4;

void PutPixel(uint16_t offset, uint8_t value) {
    if (offset < FRAME_BYTES) FrameBuffer[offset] = value;
}

// The frame offset of (x, y), worked out in 32 bits and cut to 16.
uint16_t FrameOffset(int32_t x, int32_t y) {
    const uint32_t o = static_cast<uint32_t>(y) * SCREEN_WIDTH + static_cast<uint32_t>(x);
    return static_cast<uint16_t>(o);
}

bool HasGlyph(uint8_t ch) { return ch >= FIRST_CODE && ch <= LAST_GLYPH_CODE; }

// One pass of a Font6x6 glyph from offset o; rowStep is 320, or 319 for italic.
void DrawGlyph6x6(uint16_t o, uint8_t ch, uint8_t colour, uint16_t rowStep) {
    // Codes 97..127 have no glyph: their cell stays as it is.
    const uint8_t* rows = HasGlyph(ch) ? Font6x6 + ROWS_6X6 * (ch - FIRST_CODE) : nullptr;
    for (int r = 0; r < ROWS_6X6; ++r) {
        const uint16_t rowStart = o;
        for (int p = 0; p < COLUMNS_6X6; ++p, ++o) {
            const int k = 5 - p;
            if (ch == BAR_CODE && p >= 1 && p <= 3) {
                const uint8_t shade = static_cast<uint8_t>(255 - (o >> 10) - 2 * (k - 1));
                PutPixel(o, shade);
                PutPixel(static_cast<uint16_t>(o + SCREEN_WIDTH), shade);
            }
            if (rows != nullptr && (rows[r] & BitMasks[k]) != 0) PutPixel(o, colour);
        }
        o = static_cast<uint16_t>(rowStart + rowStep);
    }
}

}  // namespace

void DrawText(int32_t x, int32_t y, const char* text, int16_t colour, int16_t style) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    if (style == 3 || style == 4) {
        uint8_t n = 0;  // an 8-bit counter, as the offsets of these styles expect
        for (const uint8_t* b = bytes; *b != 0; ++b) ++n;
        const int32_t spare = 319 - 6 * int32_t(n);
        // Added with wrap-around: only the low 16 bits reach the frame offset, and
        // a position near the int32 limit must not overflow.
        x = int32_t(uint32_t(x) + uint32_t(style == 4 ? spare : spare / 2));
    }
    const uint8_t c = static_cast<uint8_t>(colour);
    const uint16_t rowStep = style == 1 ? SCREEN_WIDTH - 1 : SCREEN_WIDTH;
    uint16_t o = FrameOffset(x, y);
    for (const uint8_t* b = bytes; *b >= FIRST_CODE && *b <= LAST_TEXT_CODE; ++b) {
        DrawGlyph6x6(o, *b, c, rowStep);
        if (style == 2) DrawGlyph6x6(static_cast<uint16_t>(o + 1), *b, c, rowStep);
        o = static_cast<uint16_t>(o + COLUMNS_6X6);
    }
}

void DrawSmallText(int16_t x, int16_t y, int16_t maxChars, const char* text, int16_t colour) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    const int limit = maxChars == 0 ? 32767 : maxChars;
    const uint8_t c = static_cast<uint8_t>(colour);
    uint16_t o = FrameOffset(x, y);
    for (int drawn = 0; bytes[drawn] != 0 && drawn < limit; ++drawn) {
        const uint8_t ch = bytes[drawn];
        // Codes outside 32..96 have no glyph: they take their 4 columns and draw nothing.
        if (HasGlyph(ch)) {
            const uint8_t* rows = Font3x5 + ROWS_3X5 * (ch - FIRST_CODE);
            for (int r = 0; r < ROWS_3X5; ++r) {
                const uint16_t rowStart = static_cast<uint16_t>(o + r * SCREEN_WIDTH);
                for (int p = 0; p < 3; ++p) {
                    if ((rows[r] & (1 << p)) == 0) continue;
                    const uint16_t at = static_cast<uint16_t>(rowStart + p);
                    if (at < FRAME_BYTES) FrameBuffer[at] = static_cast<uint8_t>(c - FrameBuffer[at]);
                }
            }
        }
        o = static_cast<uint16_t>(o + ADVANCE_3X5);
    }
}
