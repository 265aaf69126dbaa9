/*
 * Turns the key names of scripts into codes and codes back into names, asking MapNamedKey for the
 * codes of the listed keys both ways. ReadKeyName strips the modifiers with TakeModifiers, looks
 * up what is left among the keys of the kind asked for, and on a miss tries the other kind to word
 * its reason. RecordedKeyName works backwards, mapping listed keys until one gives the code, so
 * there is no second list of numbers to keep in step.
 */
#include "editor/script/key_names.h"

#include <cctype>

#include "display/key_mapping.h"

using display::DosKey;
using display::KeyModifiers;
using display::MapNamedKey;

namespace facetine {

namespace {

// A script's name for a key and the name the shared key table (key_mapping.h) gives
// it; the table decides the codes, as it does for every host's keyboard.
struct KeyName {
    const char* name;
    const char* tableName;
};
// Space is not listed: it has its own constant, SPACE, which both directions test before this
// list.
constexpr KeyName CHARACTER_KEYS[] = {
    {"Enter", "Enter"},
    {"Backspace", "Backspace"},
    {"Tab", "Tab"},
    {"Escape", "Escape"},
};
// clang-format off
constexpr KeyName EXTENDED_KEYS[] = {
    {"F1", "F1"},       {"F2", "F2"},         {"F3", "F3"},          {"F4", "F4"},       {"F5", "F5"},
    {"F6", "F6"},       {"F7", "F7"},         {"F8", "F8"},          {"F9", "F9"},       {"F10", "F10"},
    {"Home", "Home"},   {"Up", "ArrowUp"},    {"PageUp", "PageUp"},  {"Left", "ArrowLeft"},
    {"Right", "ArrowRight"}, {"End", "End"},  {"Down", "ArrowDown"}, {"PageDown", "PageDown"},
    {"Insert", "Insert"}, {"Delete", "Delete"},
};
// clang-format on
constexpr uint8_t SPACE = 32;

bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Takes the modifiers off the front of name; what is left names the key.
uint8_t TakeModifiers(std::string_view& name) {
    static constexpr std::pair<const char*, uint8_t> MODIFIERS[] = {
        {"Shift", NAME_SHIFT}, {"Ctrl", NAME_CTRL}, {"Alt", NAME_ALT}};
    uint8_t modifiers = 0;
    // Goes round again after a pass that took something, so the order is free: in "Ctrl+Shift+Up"
    // the first pass takes Ctrl and the second takes Shift, leaving "Up" and 0x06. A repeated
    // modifier sets the same bit again.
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

KeyModifiers Held(uint8_t modifiers) {
    return {(modifiers & NAME_SHIFT) != 0, (modifiers & NAME_CTRL) != 0, (modifiers & NAME_ALT) != 0};
}

const KeyName* Find(const KeyName* begin, const KeyName* end, std::string_view name) {
    for (const KeyName* key = begin; key != end; ++key)
        if (SameWord(name, key->name)) return key;
    return nullptr;
}
const KeyName* FindCharacterKey(std::string_view name) {
    return Find(std::begin(CHARACTER_KEYS), std::end(CHARACTER_KEYS), name);
}
const KeyName* FindExtendedKey(std::string_view name) {
    return Find(std::begin(EXTENDED_KEYS), std::end(EXTENDED_KEYS), name);
}

bool IsCharacterName(std::string_view name) {
    if (name.size() == 1) return name[0] > 32 && name[0] < 127;
    return SameWord(name, "Space") || FindCharacterKey(name);
}

}  // namespace

bool ReadKeyName(std::string_view name, bool extended, NamedKey& key, std::string& reason) {
    const std::string whole(name);
    std::string_view base = name;
    const uint8_t modifiers = TakeModifiers(base);
    // Set before the lookup, so a failed read leaves code 0 with the name's modifiers, not the
    // caller's old value.
    key = NamedKey{0, modifiers};
    if (!extended) {
        // A printable character types itself; Ctrl with a letter gives the table's
        // control code. (A lone digit is read as a number before it comes here.)
        if (base.size() == 1 && base[0] > 32 && base[0] < 127) {
            const char ch = base[0];
            const bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
            // Setting bit 0x20 makes the letter lower case for the lookup, so Ctrl+Z and Ctrl+z
            // both give 26. Where the table returns no character code, the letter is kept as
            // written, case included.
            const DosKey control = letter ? MapNamedKey(std::string(1, char(ch | 0x20)), Held(modifiers)) : DosKey{};
            key.code = control.kind == DosKey::CHARACTER ? control.code : static_cast<uint8_t>(ch);
            return true;
        }
        if (SameWord(base, "Space")) {
            key.code = SPACE;
            return true;
        }
        if (const KeyName* named = FindCharacterKey(base)) {
            key.code = MapNamedKey(named->tableName, Held(modifiers)).code;
            return true;
        }
        // The read fails either way: "key Ctrl+Up" is pointed to "ext Ctrl+Up", modifiers
        // included, while an unknown name empties reason.
        reason = FindExtendedKey(base) ? whole + " is a key without a character: ext " + whole : std::string();
        return false;
    }
    if (const KeyName* named = FindExtendedKey(base)) {
        key.code = MapNamedKey(named->tableName, Held(modifiers)).code;
        return true;
    }
    reason = IsCharacterName(base) ? whole + " is a key with a character: key " + whole : std::string();
    return false;
}

std::string RecordedKeyName(bool extended, uint8_t code) {
    if (!extended) {
        if (code == SPACE) return "Space";
        // Tried before the Ctrl letters because the codes overlap: Enter's 13 would otherwise be
        // written as Ctrl+M. Code 26 belongs to no listed key and becomes 'A' + 25, Ctrl+Z.
        for (const KeyName& named : CHARACTER_KEYS)
            if (MapNamedKey(named.tableName, {}).code == code) return named.name;
        if (code >= 1 && code <= 26) return std::string("Ctrl+") + static_cast<char>('A' + code - 1);
        // Digits read as numbers, and "#" starts a comment.
        if (code > 32 && code < 127 && !(code >= '0' && code <= '9') && code != '#')
            return std::string(1, static_cast<char>(code));
        return {};
    }
    // Plain names are tried before Ctrl ones. Code 141 finds nothing in the first pass and Up in
    // the second, giving Ctrl+Up; Shift+F1's 84 matches in neither and gives the empty name.
    for (const bool ctrl : {false, true}) {
        for (const KeyName& named : EXTENDED_KEYS) {
            const DosKey key = MapNamedKey(named.tableName, KeyModifiers{false, ctrl, false});
            if (key.kind == DosKey::EXTENDED && key.code == code)
                return (ctrl ? "Ctrl+" : "") + std::string(named.name);
        }
    }
    return {};
}

}  // namespace facetine
