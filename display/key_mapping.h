// The DOS keyboard's codes for the keys of a host keyboard, as one table shared by
// every host. A host names its key the way the web's KeyboardEvent.key does
// ("Enter", "ArrowUp", "PageDown", "F1", a letter "a".."z" ...), after resolving
// the keypad through Num Lock, and gives the modifiers held with it.
//
// Keys without a character: Enter 13, Backspace 8, Tab 9, Escape 27, Ctrl plus a
// letter 1..26, and the extended keys (0 then the BIOS scan code): F1-F10 59-68
// (Shift 84-93, Ctrl 94-103, Alt 104-113), Home 71, Up 72, Page Up 73, Left 75,
// Right 77, End 79, Down 80, Page Down 81, Insert 82, Delete 83; with Ctrl: Left
// 115, Right 116, End 117, Page Down 118, Home 119, Page Up 132, Up 141, Down 145,
// Insert 146, Delete 147. Keys that type a character give it through the host's
// text input (MapTextInput), as the host's layout types it.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace display {

struct DosKey {
    enum Kind { NONE, CHARACTER, EXTENDED } kind = NONE;
    uint8_t code = 0;  // the character code, or the scan code of an extended key
};

struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

DosKey MapNamedKey(std::string_view name, KeyModifiers modifiers);

// The character codes of a piece of text input: printable ASCII 32..126 as they are;
// other characters have no code here and are left out.
std::vector<uint8_t> MapTextInput(std::string_view utf8);

// The keyboard status byte: bit 0 right Shift, 1 left Shift, 2 Ctrl, 3 Alt, 4 Scroll
// Lock, 5 Num Lock, 6 Caps Lock, 7 Insert (a toggle the host keeps, as the BIOS does).
struct ModifierState {
    bool rightShift = false;
    bool leftShift = false;
    bool ctrl = false;
    bool alt = false;
    bool scrollLock = false;
    bool numLock = false;
    bool capsLock = false;
    bool insert = false;
};
uint8_t StatusByteOf(const ModifierState& state);

}  // namespace display
