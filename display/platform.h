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

namespace display {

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

// The command of a key reads the status byte as it was when the key was typed:
// before the key is read, KeyStatusForCommand puts the bits the oldest waiting key
// brought with it (see KeyStatus) into the status byte and returns the byte as it
// was; after the key's command, EndKeyCommand(that byte) puts it back. A key that
// brought no bits leaves the byte as it is.
uint8_t KeyStatusForCommand();
void EndKeyCommand(uint8_t statusBefore);

// Timer ticks (18.2 per second) since the program started.
int32_t ReadTimerTicks();

// ---- The host's side ----

// Everything back to the state at power-on: empty key buffer, status byte 0, no
// motion, no button, tick 0, DAC all zero, text mode, video memory zero.
void ResetPlatform();

// The status bits a key brings into the buffer: while its command runs, the bits
// under mask are those of bits instead of the status byte's own. A host that sees
// each key with the modifiers held when it was pressed gives them here, so that
// keys typed faster than frames keep their meaning (Shift+Enter saves, Enter makes
// a polygon, Ctrl+Shift+Z redoes, however many keys one frame's input brings).
// The default, mask 0, brings nothing: the command reads the status byte as the
// host has set it.
struct KeyStatus {
    uint8_t mask = 0;
    uint8_t bits = 0;
};

// The status bits a typed key keeps: both Shift keys, Ctrl and Caps Lock.
constexpr uint8_t TYPED_KEY_STATUS_BITS = 0x47;
inline KeyStatus TypedWith(uint8_t statusByte) {
    return KeyStatus{TYPED_KEY_STATUS_BITS, static_cast<uint8_t>(statusByte & TYPED_KEY_STATUS_BITS)};
}

}  // namespace display

// A key enters the keyboard buffer with the status bits it brings; false (and the
// key is dropped) when the buffer is full. The buffer holds KEY_BUFFER_SIZE keys,
// whatever they bring.
bool HostPushKey(uint8_t code, display::KeyStatus status = display::KeyStatus{});
bool HostPushExtendedKey(uint8_t scanCode, display::KeyStatus status = display::KeyStatus{});
int HostKeysBuffered();

// The status byte the command of the next key read will see: the status byte with
// the bits the oldest waiting key brought, or the status byte as it is when no key
// waits. A recording writes this, so that a replay gives each key its own.
uint8_t HostStatusForNextKey();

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

namespace display {

// The timer's count after elapsedMs milliseconds of wall time (whole or not): 18.2
// ticks per second, 182 every 10 seconds, as every host with a clock counts them.
inline uint32_t TicksAfterMilliseconds(double elapsedMs) {
    return elapsedMs > 0.0 ? static_cast<uint32_t>(elapsedMs * 182.0 / 10000.0) : 0u;
}

}  // namespace display

void HostAddTicks(uint32_t ticks);
uint32_t HostTicks();

namespace display {

// The DAC as the screen shows it (6-bit values), and how many data bytes the DAC
// has taken since the reset.
extern uint8_t DacPalette[DAC_BYTES];
extern uint32_t DacDataWrites;

// A 6-bit DAC value as an 8-bit channel: (v * 255 + 31) / 63.
inline uint8_t DacTo8Bit(uint8_t v) { return static_cast<uint8_t>((static_cast<unsigned>(v & 63) * 255u + 31u) / 63u); }

// The screen as it is shown: video memory through the DAC, 320 x 200 RGB triples
// (192000 bytes), row by row.
void ScreenToRgb(uint8_t* rgb);

}  // namespace display
