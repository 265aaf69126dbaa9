/*
 * Finds the DOS code of a named key by trying function keys, navigation keys, control keys and
 * Ctrl letters in turn, the first match deciding. Typed text takes a separate route through
 * MapTextInput, and StatusByteOf packs held modifiers and locks into one byte. None of them keeps
 * state between calls.
 */
#include "display/key_mapping.h"

#include "display/key_codes.h"

namespace display {

namespace {

struct ExtendedKey {
    std::string_view name;
    uint8_t plain;
    uint8_t withCtrl;
};

constexpr ExtendedKey NAVIGATION[] = {
    {"Home", SCAN_HOME, SCAN_CTRL_HOME},         {"ArrowUp", SCAN_UP, SCAN_CTRL_UP},
    {"PageUp", SCAN_PAGE_UP, SCAN_CTRL_PAGE_UP}, {"ArrowLeft", SCAN_LEFT, SCAN_CTRL_LEFT},
    {"ArrowRight", SCAN_RIGHT, SCAN_CTRL_RIGHT}, {"End", SCAN_END, SCAN_CTRL_END},
    {"ArrowDown", SCAN_DOWN, SCAN_CTRL_DOWN},    {"PageDown", SCAN_PAGE_DOWN, SCAN_CTRL_PAGE_DOWN},
    {"Insert", SCAN_INSERT, SCAN_CTRL_INSERT},   {"Delete", SCAN_DELETE, SCAN_CTRL_DELETE},
};

struct CharacterKey {
    std::string_view name;
    uint8_t code;
};

constexpr CharacterKey CONTROL_KEYS[] = {
    {"Enter", KEY_ENTER}, {"Backspace", KEY_BACKSPACE}, {"Tab", KEY_TAB}, {"Escape", KEY_ESCAPE}};

DosKey Extended(uint8_t scan) { return {DosKey::EXTENDED, scan}; }
DosKey Character(uint8_t code) { return {DosKey::CHARACTER, code}; }

// 1..10 for "F1".."F10", else 0.
int FunctionKeyNumber(std::string_view name) {
    // At most two characters may follow the F, which keeps the number below 100.
    if (name.size() < 2 || name.size() > 3 || name[0] != 'F') return 0;
    int number = 0;
    for (const char ch : name.substr(1)) {
        if (ch < '0' || ch > '9') return 0;
        number = number * 10 + (ch - '0');
    }
    // The first digit is tested so that "F01" does not pass as 1; "F11" fails the range.
    return number >= 1 && number <= 10 && name[1] != '0' ? number : 0;
}

}  // namespace

DosKey MapNamedKey(std::string_view name, KeyModifiers modifiers) {
    if (const int f = FunctionKeyNumber(name)) {
        const uint8_t index = static_cast<uint8_t>(f - 1);
        // Alt outranks Ctrl, and Ctrl outranks Shift, when several are held. Alt with F3 has index
        // 2 and gives 104 + 2 = 106.
        if (modifiers.alt) return Extended(static_cast<uint8_t>(SCAN_ALT_F1 + index));
        if (modifiers.ctrl) return Extended(static_cast<uint8_t>(SCAN_CTRL_F1 + index));
        if (modifiers.shift) return Extended(static_cast<uint8_t>(SCAN_SHIFT_F1 + index));
        return Extended(static_cast<uint8_t>(SCAN_F1 + index));
    }
    // Shift and Alt do not change a navigation key's code.
    for (const ExtendedKey& key : NAVIGATION)
        if (name == key.name) return Extended(modifiers.ctrl ? key.withCtrl : key.plain);
    for (const CharacterKey& key : CONTROL_KEYS)
        if (name == key.name) return Character(key.code);
    // Ctrl with "c" gives 3. Without Ctrl a letter ends as NONE, so a host that also feeds text
    // input does not enter it twice.
    if (modifiers.ctrl && name.size() == 1 && name[0] >= 'a' && name[0] <= 'z')
        return Character(static_cast<uint8_t>(name[0] - 'a' + 1));
    return {};
}

std::vector<uint8_t> MapTextInput(std::string_view utf8) {
    std::vector<uint8_t> codes;
    for (const char ch : utf8) {
        const auto byte = static_cast<uint8_t>(ch);
        // The bytes of a multi-byte UTF-8 character are all 128 or more, so it drops out whole:
        // "aé" gives just 97.
        if (byte >= 32 && byte <= 126) codes.push_back(byte);
    }
    return codes;
}

uint8_t StatusByteOf(const ModifierState& state) {
    uint8_t flags = 0;
    if (state.rightShift) flags |= KB_RIGHT_SHIFT;
    if (state.leftShift) flags |= KB_LEFT_SHIFT;
    if (state.ctrl) flags |= KB_CTRL;
    if (state.alt) flags |= KB_ALT;
    if (state.scrollLock) flags |= KB_SCROLL_LOCK;
    if (state.numLock) flags |= KB_NUM_LOCK;
    if (state.capsLock) flags |= KB_CAPS_LOCK;
    if (state.insert) flags |= KB_INSERT;
    return flags;
}

}  // namespace display
