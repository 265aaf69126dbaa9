/*
 * Gives the DOS code for a key name with its modifiers, filters typed text down to character
 * codes, and packs modifier flags into the status byte. MapNamedKey tries function keys,
 * navigation keys, control keys and last Ctrl with a letter; the first match wins and no match
 * gives NONE. The three public functions share no state.
 */
#include "display/key_mapping.h"

namespace {

struct ExtendedKey {
    std::string_view name;
    uint8_t plain;
    uint8_t withCtrl;
};

constexpr ExtendedKey NAVIGATION[] = {
    {"Home", 71, 119}, {"ArrowUp", 72, 141},   {"PageUp", 73, 132},   {"ArrowLeft", 75, 115}, {"ArrowRight", 77, 116},
    {"End", 79, 117},  {"ArrowDown", 80, 145}, {"PageDown", 81, 118}, {"Insert", 82, 146},    {"Delete", 83, 147},
};

struct CharacterKey {
    std::string_view name;
    uint8_t code;
};

constexpr CharacterKey CONTROL_KEYS[] = {{"Enter", 13}, {"Backspace", 8}, {"Tab", 9}, {"Escape", 27}};

DosKey Extended(uint8_t scan) { return {DosKey::EXTENDED, scan}; }
DosKey Character(uint8_t code) { return {DosKey::CHARACTER, code}; }

// 1..10 for "F1".."F10", else 0.
int FunctionKeyNumber(std::string_view name) {
    // At most two characters can follow the F, so number stays below 100 and cannot overflow.
    if (name.size() < 2 || name.size() > 3 || name[0] != 'F') return 0;
    int number = 0;
    for (const char ch : name.substr(1)) {
        if (ch < '0' || ch > '9') return 0;
        number = number * 10 + (ch - '0');
    }
    // The check on name[1] refuses a leading zero; "F01" would otherwise count as F1.
    return number >= 1 && number <= 10 && name[1] != '0' ? number : 0;
}

}  // namespace

DosKey MapNamedKey(std::string_view name, KeyModifiers modifiers) {
    // With several modifiers held, Alt wins over Ctrl and Ctrl over Shift. Shift with F3 has index
    // 2 and gives 84 + 2 = 86.
    if (const int f = FunctionKeyNumber(name)) {
        const uint8_t index = static_cast<uint8_t>(f - 1);
        if (modifiers.alt) return Extended(static_cast<uint8_t>(104 + index));
        if (modifiers.ctrl) return Extended(static_cast<uint8_t>(94 + index));
        if (modifiers.shift) return Extended(static_cast<uint8_t>(84 + index));
        return Extended(static_cast<uint8_t>(59 + index));
    }
    for (const ExtendedKey& key : NAVIGATION)
        if (name == key.name) return Extended(modifiers.ctrl ? key.withCtrl : key.plain);
    for (const CharacterKey& key : CONTROL_KEYS)
        if (name == key.name) return Character(key.code);
    // Only lower case matches, so a caller must fold "C" to "c" first; Ctrl with "c" gives 2 + 1 =
    // 3. A letter without Ctrl ends as NONE, because text input supplies it.
    if (modifiers.ctrl && name.size() == 1 && name[0] >= 'a' && name[0] <= 'z')
        return Character(static_cast<uint8_t>(name[0] - 'a' + 1));
    return {};
}

std::vector<uint8_t> MapTextInput(std::string_view utf8) {
    std::vector<uint8_t> codes;
    for (const char ch : utf8) {
        // As unsigned values, the bytes of a multi-byte UTF-8 character are 128 or more and fail
        // the range test: 0xC3 0xA9 adds nothing.
        const auto byte = static_cast<uint8_t>(ch);
        if (byte >= 32 && byte <= 126) codes.push_back(byte);
    }
    return codes;
}

uint8_t StatusByteOf(const ModifierState& state) {
    uint8_t flags = 0;
    if (state.rightShift) flags |= 0x01;
    if (state.leftShift) flags |= 0x02;
    if (state.ctrl) flags |= 0x04;
    if (state.alt) flags |= 0x08;
    if (state.scrollLock) flags |= 0x10;
    if (state.numLock) flags |= 0x20;
    if (state.capsLock) flags |= 0x40;
    if (state.insert) flags |= 0x80;
    return flags;
}
