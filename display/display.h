// The frame buffer, video memory and the colour layout shared by all drawing code.
//
// A frame is 320 x 200 bytes, pixel (x, y) at byte y * 320 + x, one palette index
// per pixel. Everything is drawn into FrameBuffer; it reaches the screen only
// through CopyFrame into VideoMemory, which the host shows through the palette.
#pragma once
#include <cstdint>

namespace display {

constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;
constexpr int FRAME_BYTES = SCREEN_WIDTH * SCREEN_HEIGHT;

// Colour byte = 64 * hue + shade; shade 0 is black, 63 full intensity.
constexpr int RAMP_SHADES = 64;
constexpr uint8_t RAMP_GREEN = 0;
constexpr uint8_t RAMP_RED = 64;
constexpr uint8_t RAMP_YELLOW = 128;
constexpr uint8_t RAMP_BLUE = 192;

}  // namespace display

extern uint8_t* FrameBuffer;                         // the off-screen frame the editor draws into
extern uint8_t* VideoMemory;                         // the visible frame
extern int16_t FrameDwords;                          // 32-bit words in one frame: 16000
extern uint16_t RowOffsets[display::SCREEN_HEIGHT];  // entry i = i * 320

// Switches the host display into the 320 x 200 x 256 graphics mode / back to text.
void SetGraphicsMode();
void SetTextMode();

// Fills RowOffsets and leaves floating-point exceptions masked (the IEEE default).
void InitRowOffsets();

// Every byte of the 64000-byte frame becomes the low byte of colour.
void FillFrame(uint8_t* frame, int16_t colour);

// Fills a rectangle given by two corners (x1, y1 exclusive, used when > 0) or by a
// corner and a size, clipped to the screen in the fixed order described in display.cpp.
void FillRect(uint8_t* frame, int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t width, int16_t height,
              int16_t colour);

// Copies the 64000 bytes of source to destination.
void CopyFrame(uint8_t* destination, const uint8_t* source);
