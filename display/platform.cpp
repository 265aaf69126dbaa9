/*
 * Stands in for the machine's keyboard, mouse, timer, video mode and DAC. The Host functions put
 * events into shared file-level state, and the Dos, Mouse and Timer functions take them out for
 * the program. A key waits in a ring buffer together with the status bits it was typed with;
 * KeyStatusForCommand puts those bits in force before the key is read, and EndKeyCommand restores
 * the earlier byte. DAC writes fill DacPalette, through which ScreenToRgb turns video memory into
 * a picture.
 */
#include "display/platform.h"

#include <cstring>
#include <limits>

#include "display/display.h"

using display::BiosSetVideoMode;
using display::CurrentVideoMode;
using display::DAC_BYTES;
using display::DacDataWrites;
using display::DacPalette;
using display::DacTo8Bit;
using display::DosInputReady;
using display::DosReadCharacter;
using display::EndKeyCommand;
using display::FRAME_BYTES;
using display::KEY_BUFFER_SIZE;
using display::KeyboardStatusByte;
using display::KeyStatus;
using display::KeyStatusForCommand;
using display::MouseDriverButtons;
using display::MouseDriverReadMotion;
using display::OutDacData;
using display::OutDacWriteIndex;
using display::ReadTimerTicks;
using display::ResetPlatform;
using display::ScreenToRgb;
using display::VIDEO_MODE_GRAPHICS;
using display::VIDEO_MODE_TEXT;

// Optional hook, called once for each key that enters the buffer; null means no call.
void (*HostKeyEntered)(uint8_t code, uint8_t scanCode) = nullptr;

namespace display {

uint8_t KeyboardStatusByte = 0;
uint8_t DacPalette[DAC_BYTES];
uint32_t DacDataWrites = 0;

}  // namespace display

namespace {

struct KeyEntry {
    uint8_t code;      // character code; 0 for an extended key
    uint8_t scan;      // scan code of an extended key
    KeyStatus status;  // the status bits it brought
};

// The oldest key is at keyHead and the next free slot is keyCount places further on, modulo the
// size.
KeyEntry keyBuffer[KEY_BUFFER_SIZE];
int keyHead = 0;
int keyCount = 0;
bool scanPending = false;  // the 0 of an extended key was read, its scan code not yet
uint8_t pendingScan = 0;

int16_t motionX = 0;
int16_t motionY = 0;
int16_t buttons = 0;

uint32_t ticks = 0;

uint8_t videoMode = VIDEO_MODE_TEXT;
int dacIndex = 0;      // entry the next data byte goes to
int dacComponent = 0;  // 0 red, 1 green, 2 blue

bool PushEntry(KeyEntry entry) {
    // A full buffer refuses the new key and keeps the older ones; the hook does not hear of it.
    if (keyCount == KEY_BUFFER_SIZE) return false;
    keyBuffer[(keyHead + keyCount) % KEY_BUFFER_SIZE] = entry;
    ++keyCount;
    if (HostKeyEntered) HostKeyEntered(entry.code, entry.scan);
    return true;
}

int16_t SaturatingAdd(int16_t counter, int32_t delta) {
    // The sum is formed in 64 bits because delta may span all of int32_t. 32000 + 1000 stays at
    // 32767, where wrapping would reverse the motion.
    const int64_t sum = int64_t(counter) + delta;
    if (sum > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
    if (sum < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
    return static_cast<int16_t>(sum);
}

}  // namespace

namespace display {

void BiosSetVideoMode(uint8_t mode) {
    videoMode = mode;
    // Entering graphics mode clears the picture; other modes leave video memory as it is.
    if (mode == VIDEO_MODE_GRAPHICS) std::memset(VideoMemory, 0, FRAME_BYTES);
}

uint8_t CurrentVideoMode() { return videoMode; }

void OutDacWriteIndex(uint8_t index) {
    dacIndex = index;
    // A new index also drops a half-written triple, so the next byte is red again.
    dacComponent = 0;
}

void OutDacData(uint8_t value) {
    // The DAC holds 6 bits per component, so 64 is stored as 0.
    DacPalette[3 * dacIndex + dacComponent] = value & 63;
    ++DacDataWrites;
    if (++dacComponent == 3) {
        dacComponent = 0;
        // Entry 255 is followed by entry 0, which keeps writes inside DacPalette.
        dacIndex = (dacIndex + 1) & 255;
    }
}

bool DosInputReady() { return scanPending || keyCount > 0; }

uint8_t DosReadCharacter() {
    // An extended key takes two reads: Left gives 0, then 75. The pending scan code must go out
    // before the next buffered key, or the pair would be split.
    if (scanPending) {
        scanPending = false;
        return pendingScan;
    }
    // This 0 looks like the start of an extended key, so callers ask DosInputReady first.
    if (keyCount == 0) return 0;
    const KeyEntry entry = keyBuffer[keyHead];
    keyHead = (keyHead + 1) % KEY_BUFFER_SIZE;
    --keyCount;
    if (entry.code == 0) {
        scanPending = true;
        pendingScan = entry.scan;
    }
    return entry.code;
}

void MouseDriverReadMotion(int16_t& dx, int16_t& dy) {
    dx = motionX;
    dy = motionY;
    // Reading consumes the motion, so each call reports just what was added since the last one.
    motionX = 0;
    motionY = 0;
}

int16_t MouseDriverButtons() { return buttons; }

int32_t ReadTimerTicks() { return static_cast<int32_t>(ticks); }

// Returns the state to that of a fresh start, but leaves HostKeyEntered installed.
void ResetPlatform() {
    keyHead = 0;
    keyCount = 0;
    scanPending = false;
    pendingScan = 0;
    KeyboardStatusByte = 0;
    motionX = motionY = 0;
    buttons = 0;
    ticks = 0;
    videoMode = VIDEO_MODE_TEXT;
    dacIndex = dacComponent = 0;
    std::memset(DacPalette, 0, sizeof DacPalette);
    DacDataWrites = 0;
    std::memset(VideoMemory, 0, FRAME_BYTES);
}

}  // namespace display

bool HostPushKey(uint8_t code, KeyStatus status) {
    if (code == 0) return false;  // 0 is reserved for announcing an extended key
    return PushEntry({code, 0, status});
}

bool HostPushExtendedKey(uint8_t scanCode, KeyStatus status) { return PushEntry({0, scanCode, status}); }

uint8_t HostStatusForNextKey() {
    // While a scan code is pending, the key at keyHead is the one after the key being read, so its
    // bits must not apply yet.
    if (keyCount == 0 || scanPending) return KeyboardStatusByte;
    const KeyStatus& status = keyBuffer[keyHead].status;
    // Bits in the mask come from the key, the others from the current byte: byte 0x40 with mask
    // 0x03 and bits 0x02 gives 0x42.
    return static_cast<uint8_t>((KeyboardStatusByte & ~status.mask) | (status.bits & status.mask));
}

namespace display {

// Call this before reading the key, since reading removes the entry that holds its status. The
// returned byte is what EndKeyCommand needs afterwards.
uint8_t KeyStatusForCommand() {
    const uint8_t before = KeyboardStatusByte;
    KeyboardStatusByte = HostStatusForNextKey();
    return before;
}

void EndKeyCommand(uint8_t statusBefore) { KeyboardStatusByte = statusBefore; }

}  // namespace display

// Counts keys, not reads: with only a scan code pending it is 0 although DosInputReady is true.
int HostKeysBuffered() { return keyCount; }

void HostSetStatusByte(uint8_t flags) { KeyboardStatusByte = flags; }

void HostAddMouseMotion(int32_t dx, int32_t dy) {
    motionX = SaturatingAdd(motionX, dx);
    motionY = SaturatingAdd(motionY, dy);
}

void HostSetMouseButtons(int16_t state) { buttons = static_cast<int16_t>(state & 7); }

// Looks at the motion without consuming it, unlike MouseDriverReadMotion.
void HostPendingMotion(int16_t& dx, int16_t& dy) {
    dx = motionX;
    dy = motionY;
}

int16_t HostMouseButtons() { return buttons; }

void HostSetTicks(uint32_t value) { ticks = value; }
void HostAddTicks(uint32_t value) { ticks += value; }
uint32_t HostTicks() { return ticks; }

namespace display {

// The caller provides 3 * FRAME_BYTES bytes. Colours are looked up at each call, so a palette
// change shows without redrawing video memory.
void ScreenToRgb(uint8_t* rgb) {
    for (int i = 0; i < FRAME_BYTES; ++i) {
        const uint8_t* entry = DacPalette + 3 * VideoMemory[i];
        rgb[3 * i + 0] = DacTo8Bit(entry[0]);
        rgb[3 * i + 1] = DacTo8Bit(entry[1]);
        rgb[3 * i + 2] = DacTo8Bit(entry[2]);
    }
}

}  // namespace display
