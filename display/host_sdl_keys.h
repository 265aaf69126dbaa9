// The window's keyboard as the DOS keyboard delivers it. Pure functions of SDL's key
// symbols and modifier state, so the whole table can be tested without a window.
//
// Keys that type a character reach the editor through SDL text input (the host's
// layout decides the character); MapKeyDown covers the keys that type none: Enter
// 13, Backspace 8, Tab 9, Escape 27, Ctrl plus a letter 1..26, and the extended keys
// (0 then the BIOS scan code): F1-F10 59-68 (Shift 84-93, Ctrl 94-103, Alt 104-113),
// Home 71, Up 72, Page Up 73, Left 75, Right 77, End 79, Down 80, Page Down 81,
// Insert 82, Delete 83; with Ctrl: Left 115, Right 116, End 117, Page Down 118,
// Home 119, Page Up 132, Up 141, Down 145, Insert 146, Delete 147. The keypad's
// navigation keys count as these while Num Lock is off.
#pragma once
#include <SDL2/SDL_keyboard.h>

#include <cstdint>
#include <string_view>
#include <vector>

struct DosKey {
    enum Kind { NONE, CHARACTER, EXTENDED } kind = NONE;
    uint8_t code = 0;  // the character code, or the scan code of an extended key
};

DosKey MapKeyDown(SDL_Keycode symbol, uint16_t modifiers);

// The character codes of a piece of text input: printable ASCII 32..126 as they are;
// other characters have no code here and are left out.
std::vector<uint8_t> MapTextInput(std::string_view utf8);

// The keyboard status byte for SDL's modifier state: bit 0 right Shift, 1 left Shift,
// 2 Ctrl, 3 Alt, 4 Scroll Lock, 5 Num Lock, 6 Caps Lock, 7 Insert (a toggle the
// host keeps, as the BIOS does).
uint8_t StatusByteFor(uint16_t modifiers, bool insertOn);
