// Key names for headless scripts, beside the numbers: "key q", "key Enter",
// "key Ctrl+Z", "key Shift+Enter", "ext Left", "ext PageUp", "ext F1", "ext Ctrl+Up".
//
// A name is a key, optionally after modifiers "Shift+", "Ctrl+", "Alt+" (in any
// order). The key is one printable character as itself (case counts; "key 5" stays
// the number 5, a digit is a character only after a modifier), or one of Enter,
// Space, Backspace, Tab, Escape for "key", and F1..F10, Home, End, Up, Down, Left,
// Right, PageUp, PageDown, Insert, Delete for "ext" (these names in any case).
// The code is the one the shared key table (display/key_mapping.h) gives for that
// key with those modifiers held, as the window's and the page's keyboards do: Ctrl
// with a letter gives 1..26, Shift, Ctrl and Alt pick the F-key
// codes (Shift 84.., Ctrl 94.., Alt 104..) and Ctrl the navigation keys' codes
// (Ctrl+Up 141, ...); every other modifier leaves the code as it is.
//
// The modifiers are held for that key alone: their bits (left Shift 0x02, Ctrl
// 0x04, Alt 0x08) join the keyboard status byte during the frame that reads the key,
// and the byte is what "flags" made it again from the next frame on.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace facetine {

struct NamedKey {
    uint8_t code = 0;       // character code, or the scan code of an extended key
    uint8_t modifiers = 0;  // status byte bits held for that key
};

constexpr uint8_t NAME_SHIFT = 0x02;  // the left Shift bit
constexpr uint8_t NAME_CTRL = 0x04;
constexpr uint8_t NAME_ALT = 0x08;

// Reads a name for "key" (extended false) or "ext" (extended true). False when there
// is no such key there; reason then says where the key is, when it is a name for
// the other kind of key, and is empty otherwise.
bool ReadKeyName(std::string_view name, bool extended, NamedKey& key, std::string& reason);

// The name a recording writes for a key, or empty where a number stays. Names with
// Shift or Alt are never written: those bits come from the recording's "flags" lines.
// Names with Ctrl are (Ctrl+Z, Ctrl+Up): the Ctrl bit they hold is read by no command,
// so a replay runs the same either way.
std::string RecordedKeyName(bool extended, uint8_t code);

}  // namespace facetine
