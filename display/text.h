// The two bitmap fonts (codes 32..96) and the routines that draw text into the
// FrameBuffer. Glyph pixels that would fall outside the 64000 bytes are left out.
#pragma once
#include <cstdint>

extern const uint8_t Font6x6[390];  // 6 row bytes per glyph, bit 5 leftmost
extern const uint8_t Font3x5[325];  // 5 row values per glyph, bit 0 leftmost
extern const uint8_t BitMasks[8];   // 1, 2, 4, ..., 128

// Styles of DrawText: 0 plain, 1 italic, 2 bold, 3 centred, 4 right-aligned.
void DrawText(int32_t x, int32_t y, const char* text, int16_t colour, int16_t style);

// Draws with Font3x5; each glyph pixel becomes (colour - old pixel) mod 256.
// maxChars 0 means no limit.
void DrawSmallText(int16_t x, int16_t y, int16_t maxChars, const char* text, int16_t colour);
