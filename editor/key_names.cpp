/*
 * Translates between written key names and one-byte key codes, in both directions. Keys form two
 * sets, those with a character and extended ones, and the caller's flag says which set a name or
 * code belongs to, because the same number can occur in both. Reading strips the modifiers first
 * and then looks up the rest; a name found only in the other set gets a reason that spells out the
 * right form. Naming a code searches the same tables backwards and gives an empty string when
 * there is no name for it.
 */
#include "editor/key_names.h"

#include <cctype>

namespace {

struct CharacterName {
    const char* name;
    uint8_t code;
};
constexpr CharacterName CHARACTER_KEYS[] = {
    {"Enter", 13}, {"Space", 32}, {"Backspace", 8}, {"Tab", 9}, {"Escape", 27},
};

struct ExtendedName {
    const char* name;
    uint8_t plain;
    uint8_t withCtrl;  // 0: Ctrl leaves the code as it is
};
constexpr ExtendedName NAVIGATION_KEYS[] = {
    {"Home", 71, 119},  {"Up", 72, 141},    {"PageUp", 73, 132}, {"Left", 75, 115},   {"Right", 77, 116},
    {"End", 79, 117},   {"Down", 80, 145},  {"PageDown", 81, 118}, {"Insert", 82, 146}, {"Delete", 83, 147},
};
// Each is the first of ten consecutive codes, so F1 to F10 are reached by adding an index of 0 to
// 9.
constexpr uint8_t F1 = 59, SHIFT_F1 = 84, CTRL_F1 = 94, ALT_F1 = 104;

bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// "F1".."F10": the index 0..9, or -1.
int FunctionKeyIndex(std::string_view name) {
    // At most two characters may follow the F, which keeps the number below 100. "F10" gives index
    // 9, while "F01" and "F11" are refused further down.
    if (name.size() < 2 || name.size() > 3 || (name[0] != 'F' && name[0] != 'f')) return -1;
    int number = 0;
    for (char ch : name.substr(1)) {
        if (ch < '0' || ch > '9') return -1;
        number = number * 10 + (ch - '0');
    }
    if (name[1] == '0' || number < 1 || number > 10) return -1;
    return number - 1;
}

// Takes the modifiers off the front of name; what is left names the key.
uint8_t TakeModifiers(std::string_view& name) {
    static constexpr std::pair<const char*, uint8_t> MODIFIERS[] = {
        {"Shift", NAME_SHIFT}, {"Ctrl", NAME_CTRL}, {"Alt", NAME_ALT}};
    uint8_t modifiers = 0;
    // Starts over after each pass that took something, so order and repetition do not matter.
    // "Alt+Shift+F1" loses Alt in the first pass and Shift in the second; the third finds nothing
    // and ends the loop with "F1".
    for (bool found = true; found;) {
        found = false;
        for (const auto& [word, bit] : MODIFIERS) {
            const size_t length = std::string_view(word).size();
            // "Ctrl++" is Ctrl with the + key: a modifier needs a key after it.
            if (name.size() > length + 1 && name[length] == '+' && SameWord(name.substr(0, length), word)) {
                modifiers |= bit;
                name.remove_prefix(length + 1);
                found = true;
            }
        }
    }
    return modifiers;
}

bool IsExtendedName(std::string_view name) {
    if (FunctionKeyIndex(name) >= 0) return true;
    for (const ExtendedName& key : NAVIGATION_KEYS)
        if (SameWord(name, key.name)) return true;
    return false;
}

bool IsCharacterName(std::string_view name) {
    if (name.size() == 1) return name[0] > 32 && name[0] < 127;
    for (const CharacterName& key : CHARACTER_KEYS)
        if (SameWord(name, key.name)) return true;
    return false;
}

}  // namespace

bool ReadKeyName(std::string_view name, bool extended, NamedKey& key, std::string& reason) {
    // Keeps the full spelling, because base loses its modifiers and the messages below quote the
    // name as written.
    const std::string whole(name);
    std::string_view base = name;
    const uint8_t modifiers = TakeModifiers(base);
    key = NamedKey{0, modifiers};
    if (!extended) {
        if (base.size() == 1 && base[0] > 32 && base[0] < 127) {
            const char ch = base[0];
            const bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
            // Setting bit 0x20 makes the letter lower case, so Ctrl+C and Ctrl+c both give 99 - 97
            // + 1 = 3. Shift and Alt are reported in the modifiers but leave the code alone.
            if ((modifiers & NAME_CTRL) && letter) key.code = static_cast<uint8_t>((ch | 0x20) - 'a' + 1);
            else key.code = static_cast<uint8_t>(ch);
            // A lone digit is read as a number before it comes here.
            return true;
        }
        for (const CharacterName& named : CHARACTER_KEYS) {
            if (SameWord(base, named.name)) {
                key.code = named.code;
                return true;
            }
        }
        // An empty reason means that the name is unknown in both sets.
        reason = IsExtendedName(base) ? whole + " is a key without a character: ext " + whole : std::string();
        return false;
    }
    if (const int index = FunctionKeyIndex(base); index >= 0) {
        // With several modifiers Alt wins over Ctrl, and Ctrl over Shift: Ctrl+Alt+F3 gives 104 +
        // 2 = 106.
        const uint8_t first = (modifiers & NAME_ALT) ? ALT_F1 : (modifiers & NAME_CTRL) ? CTRL_F1
                                                              : (modifiers & NAME_SHIFT) ? SHIFT_F1 : F1;
        key.code = static_cast<uint8_t>(first + index);
        return true;
    }
    for (const ExtendedName& named : NAVIGATION_KEYS) {
        if (SameWord(base, named.name)) {
            key.code = (modifiers & NAME_CTRL) ? named.withCtrl : named.plain;
            return true;
        }
    }
    reason = IsCharacterName(base) ? whole + " is a key with a character: key " + whole : std::string();
    return false;
}

std::string RecordedKeyName(bool extended, uint8_t code) {
    if (!extended) {
        for (const CharacterName& named : CHARACTER_KEYS)
            if (code == named.code) return named.name;
        // Must come after the named keys, as 8, 9 and 13 are in this range too: 13 would otherwise
        // become Ctrl+M instead of Enter.
        if (code >= 1 && code <= 26) return std::string("Ctrl+") + static_cast<char>('A' + code - 1);
        // Digits read as numbers, and "#" starts a comment.
        if (code > 32 && code < 127 && !(code >= '0' && code <= '9') && code != '#')
            return std::string(1, static_cast<char>(code));
        return {};
    }
    if (code >= F1 && code < F1 + 10) return "F" + std::to_string(code - F1 + 1);
    if (code >= CTRL_F1 && code < CTRL_F1 + 10) return "Ctrl+F" + std::to_string(code - CTRL_F1 + 1);
    for (const ExtendedName& named : NAVIGATION_KEYS) {
        if (code == named.plain) return named.name;
        if (code == named.withCtrl) return std::string("Ctrl+") + named.name;
    }
    // Function key codes with Shift (84 to 93) or Alt (104 to 113) end here as well, without a
    // name.
    return {};
}
