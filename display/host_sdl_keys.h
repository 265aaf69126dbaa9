// The window's keyboard as the DOS keyboard delivers it: SDL's key symbols and
// modifier state put into the names and modifiers of the shared key table
// (key_mapping.h). Pure functions, so the whole table can be tested without a window.
//
// Keys that type a character reach the editor through SDL text input (the host's
// layout decides the character); MapKeyDown covers the keys that type none. The
// keypad's navigation keys count as Home, Up, ... while Num Lock is off.
#pragma once
#include <SDL2/SDL_keyboard.h>

#include <cstdint>
#include <string_view>

#include "display/key_mapping.h"

namespace display {

// The shared table's name for an SDL key ("" for a key it does not name).
std::string_view SdlKeyName(SDL_Keycode symbol, uint16_t modifiers);

DosKey MapKeyDown(SDL_Keycode symbol, uint16_t modifiers);

// The keyboard status byte for SDL's modifier state (see StatusByteOf).
uint8_t StatusByteFor(uint16_t modifiers, bool insertOn);

}  // namespace display
