// The DOS keyboard's codes by name, in one place: the character codes of the keys
// without a printable character, the BIOS scan codes of the extended keys (read as
// 0, then the scan code), and the bits of the keyboard status byte. Printable keys
// are their own character ('a', '+', ' ') and are written as such.
#pragma once
#include <cstdint>

namespace display {

// Character codes.
constexpr uint8_t KEY_BACKSPACE = 8;
constexpr uint8_t KEY_TAB = 9;
constexpr uint8_t KEY_ENTER = 13;
constexpr uint8_t KEY_CTRL_Y = 25;
constexpr uint8_t KEY_CTRL_Z = 26;
constexpr uint8_t KEY_ESCAPE = 27;

// Scan codes of the extended keys.
constexpr uint8_t SCAN_F1 = 59;  // F1..F10 are 59..68
constexpr uint8_t SCAN_F10 = 68;
constexpr uint8_t SCAN_SHIFT_F1 = 84;  // then Ctrl 94.., Alt 104..
constexpr uint8_t SCAN_CTRL_F1 = 94;
constexpr uint8_t SCAN_ALT_F1 = 104;
constexpr uint8_t SCAN_HOME = 71;
constexpr uint8_t SCAN_UP = 72;
constexpr uint8_t SCAN_PAGE_UP = 73;
constexpr uint8_t SCAN_LEFT = 75;
constexpr uint8_t SCAN_RIGHT = 77;
constexpr uint8_t SCAN_END = 79;
constexpr uint8_t SCAN_DOWN = 80;
constexpr uint8_t SCAN_PAGE_DOWN = 81;
constexpr uint8_t SCAN_INSERT = 82;
constexpr uint8_t SCAN_DELETE = 83;
constexpr uint8_t SCAN_CTRL_LEFT = 115;
constexpr uint8_t SCAN_CTRL_RIGHT = 116;
constexpr uint8_t SCAN_CTRL_END = 117;
constexpr uint8_t SCAN_CTRL_PAGE_DOWN = 118;
constexpr uint8_t SCAN_CTRL_HOME = 119;
constexpr uint8_t SCAN_CTRL_PAGE_UP = 132;
constexpr uint8_t SCAN_CTRL_UP = 141;
constexpr uint8_t SCAN_CTRL_DOWN = 145;
constexpr uint8_t SCAN_CTRL_INSERT = 146;
constexpr uint8_t SCAN_CTRL_DELETE = 147;

// Bits of the keyboard status byte.
constexpr uint8_t KB_RIGHT_SHIFT = 0x01;
constexpr uint8_t KB_LEFT_SHIFT = 0x02;
constexpr uint8_t KB_CTRL = 0x04;
constexpr uint8_t KB_ALT = 0x08;
constexpr uint8_t KB_SCROLL_LOCK = 0x10;
constexpr uint8_t KB_NUM_LOCK = 0x20;
constexpr uint8_t KB_CAPS_LOCK = 0x40;
constexpr uint8_t KB_INSERT = 0x80;
constexpr uint8_t KB_EITHER_SHIFT = KB_RIGHT_SHIFT | KB_LEFT_SHIFT;

}  // namespace display
