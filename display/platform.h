// The machine under the editor, reduced to what the editor touches: video memory
// and the palette DAC, the keyboard buffer and status byte, the mouse driver's
// motion counters and buttons, the timer tick count and the video mode switch.
//
// The editor's side reaches it only through display.h, palette.h and input.h (the
// equivalents of the ports, interrupts and BIOS data it used). A host, the SDL
// window or the headless script runner, feeds input in and shows the screen through
// the Host* functions below. Nothing here knows which host is running.
#pragma once
#include <cstdint>

constexpr int KEY_BUFFER_SIZE = 15;  // keys the BIOS buffer holds; further keys are dropped
constexpr int DAC_BYTES = 768;       // red, green, blue of entries 0..255

constexpr uint8_t VIDEO_MODE_TEXT = 0x03;
constexpr uint8_t VIDEO_MODE_GRAPHICS = 0x13;

// ---- Services the editor's side uses (through display, palette and input) ----

// Video mode switch; entering the graphics mode clears video memory.
void BiosSetVideoMode(uint8_t mode);
uint8_t CurrentVideoMode();

// The DAC ports: the write index (0x3C8) and the data port (0x3C9), which takes red,
// green, blue of one entry after the other and moves on to the next entry.
void OutDacWriteIndex(uint8_t index);
void OutDacData(uint8_t value);

// Console input: a character is ready / read one (0 when none is ready). An extended
// key reads as 0 and then its scan code, and takes one place in the buffer.
bool DosInputReady();
uint8_t DosReadCharacter();

// Mouse driver: motion since the previous read, cleared by the read; button mask.
void MouseDriverReadMotion(int16_t& dx, int16_t& dy);
int16_t MouseDriverButtons();

// The keyboard status byte the BIOS keeps (bit 0 right Shift ... bit 7 Insert).
extern uint8_t KeyboardStatusByte;

// Timer ticks (18.2 per second) since the program started.
int32_t ReadTimerTicks();

// ---- The host's side ----

// Everything back to the state at power-on: empty key buffer, status byte 0, no
// motion, no button, tick 0, DAC all zero, text mode, video memory zero.
void ResetPlatform();

// A key enters the keyboard buffer; false (and the key is dropped) when it is full.
bool HostPushKey(uint8_t code);
bool HostPushExtendedKey(uint8_t scanCode);
int HostKeysBuffered();

void HostSetStatusByte(uint8_t flags);

// Mouse motion accumulates in the driver's signed 16-bit counters until the next
// read; a counter that would pass its range stays at the limit.
void HostAddMouseMotion(int32_t dx, int32_t dy);
void HostSetMouseButtons(int16_t buttons);
// The motion the next read will return, and the current button state.
void HostPendingMotion(int16_t& dx, int16_t& dy);
int16_t HostMouseButtons();

// Called for every key that entered the buffer (code 0 with the scan code for an
// extended key); a recording listens here.
extern void (*HostKeyEntered)(uint8_t code, uint8_t scanCode);

void HostSetTicks(uint32_t ticks);
// The timer's count after elapsedMs milliseconds of wall time (whole or not): 18.2
// ticks per second, 182 every 10 seconds, as every host with a clock counts them.
inline uint32_t TicksAfterMilliseconds(double elapsedMs) {
    return elapsedMs > 0.0 ? static_cast<uint32_t>(elapsedMs * 182.0 / 10000.0) : 0u;
}
void HostAddTicks(uint32_t ticks);
uint32_t HostTicks();

// The DAC as the screen shows it (6-bit values), and how many data bytes the DAC
// has taken since the reset.
extern uint8_t DacPalette[DAC_BYTES];
extern uint32_t DacDataWrites;

// A 6-bit DAC value as an 8-bit channel: (v * 255 + 31) / 63.
inline uint8_t DacTo8Bit(uint8_t v) { return static_cast<uint8_t>((static_cast<unsigned>(v & 63) * 255u + 31u) / 63u); }

// The screen as it is shown: video memory through the DAC, 320 x 200 RGB triples
// (192000 bytes), row by row.
void ScreenToRgb(uint8_t* rgb);
