#include "display/input.h"

#include "display/platform.h"

using display::DosInputReady;
using display::DosReadCharacter;
using display::KeyboardStatusByte;
using display::MouseDriverButtons;
using display::MouseDriverReadMotion;

int16_t MouseDeltaX = 0;
int16_t MouseDeltaY = 0;
int16_t MouseButtons = 0;
uint8_t* KeyboardFlags = &KeyboardStatusByte;

int16_t KeyWaiting() { return DosInputReady() ? 1 : 0; }

int16_t ReadKey() { return DosReadCharacter(); }

void PollMouse() {
    int16_t dx = 0;
    int16_t dy = 0;
    MouseDriverReadMotion(dx, dy);
    const int16_t status = MouseDriverButtons();
    MouseDeltaX = dx;
    MouseDeltaY = dy;
    // The status word replaces MouseButtons only when a button is down, so the
    // global latches the last non-zero state; the editor clears it before polling.
    if (status != 0) MouseButtons = status;
}
