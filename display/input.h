// Keyboard and mouse as the editor sees them: character codes (0 then a BIOS scan
// code for keys without a character), mouse motion in mickeys since the last poll,
// the button mask, and the BIOS keyboard status byte.
#pragma once
#include <cstdint>

#include "display/key_codes.h"

extern int16_t MouseDeltaX;     // motion since the previous poll, right positive
extern int16_t MouseDeltaY;     // down positive
extern int16_t MouseButtons;    // bit 0 left, bit 1 right, bit 2 middle; written only when non-zero
extern uint8_t* KeyboardFlags;  // the keyboard status byte (bit 0/1 Shift, 6 Caps Lock)

// The status byte's bits, and the keys' codes by name: display/key_codes.h.

int16_t KeyWaiting();  // 1 when a character can be read, else 0; consumes nothing
int16_t ReadKey();     // next character code 0..255; 0 announces an extended key
                       // (call it after KeyWaiting reported 1: with nothing
                       // waiting the host has no key to wait for and gives 0)
void PollMouse();      // updates MouseDeltaX/Y and, when a button is down, MouseButtons
