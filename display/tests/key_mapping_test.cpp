/*
 * Checks how key presses from the SDL window and from the web page become DOS key codes, each
 * result being a DosKey with a kind and a code. In the window a printable key gives nothing on
 * key-down, because its character arrives separately as text input; the page has a single event
 * for both, so its mapping returns characters directly. The modifier status byte is checked apart
 * from the keys. Nothing here goes through the keyboard buffer, so the tests need no platform
 * reset and can run in any order.
 */
#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include "display/host_sdl_keys.h"
#include "display/host_web_keys.h"

using display::DosKey;
using display::MapKeyDown;
using display::MapTextInput;
using display::MapWebKeyDown;
using display::StatusByteFor;
using display::WebKeyEvent;

namespace {

// One SDL key-down and the DosKey it must give. For an extended key the code is the scan code,
// which the editor reads after a 0; for NONE the code must be 0 as well.
struct KeyCase {
    const char* name;
    SDL_Keycode symbol;
    uint16_t modifiers;
    DosKey::Kind kind;
    uint8_t code;
};

// One-letter forms keep each row of the two big tables on a single line.
constexpr auto C = DosKey::CHARACTER;
constexpr auto E = DosKey::EXTENDED;
constexpr auto N = DosKey::NONE;

TEST(KeyMapping, KeysWithoutTextGiveDosCodes) {
    // Ctrl with a letter gives its place in the alphabet, so Q is 17. Function keys count up from
    // a base that depends on the modifier: F1 is 59 and F10 is 68, while Shift+F1 is 84 and
    // Ctrl+F1 is 94. Ctrl also gives the arrow and paging keys codes of their own, but Shift+Up
    // stays 72. With Num Lock on, keypad 8 must give NONE, since its digit comes as text and would
    // otherwise be typed twice.
    const KeyCase cases[] = {
        {"Enter", SDLK_RETURN, 0, C, 13},
        {"Shift+Enter", SDLK_RETURN, KMOD_LSHIFT, C, 13},
        {"keypad Enter", SDLK_KP_ENTER, 0, C, 13},
        {"Backspace", SDLK_BACKSPACE, 0, C, 8},
        {"Tab", SDLK_TAB, 0, C, 9},
        {"Escape", SDLK_ESCAPE, 0, C, 27},
        {"Ctrl+A", SDLK_a, KMOD_LCTRL, C, 1},
        {"Ctrl+Q", SDLK_q, KMOD_RCTRL, C, 17},
        {"Ctrl+Z", SDLK_z, KMOD_LCTRL, C, 26},
        {"F1", SDLK_F1, 0, E, 59},
        {"F10", SDLK_F10, 0, E, 68},
        {"Shift+F1", SDLK_F1, KMOD_RSHIFT, E, 84},
        {"Ctrl+F1", SDLK_F1, KMOD_LCTRL, E, 94},
        {"Alt+F10", SDLK_F10, KMOD_LALT, E, 113},
        {"Home", SDLK_HOME, 0, E, 71},
        {"Up", SDLK_UP, 0, E, 72},
        {"Page Up", SDLK_PAGEUP, 0, E, 73},
        {"Left", SDLK_LEFT, 0, E, 75},
        {"Right", SDLK_RIGHT, 0, E, 77},
        {"End", SDLK_END, 0, E, 79},
        {"Down", SDLK_DOWN, 0, E, 80},
        {"Page Down", SDLK_PAGEDOWN, 0, E, 81},
        {"Insert", SDLK_INSERT, 0, E, 82},
        {"Delete", SDLK_DELETE, 0, E, 83},
        {"Ctrl+Left", SDLK_LEFT, KMOD_LCTRL, E, 115},
        {"Ctrl+Right", SDLK_RIGHT, KMOD_LCTRL, E, 116},
        {"Ctrl+End", SDLK_END, KMOD_RCTRL, E, 117},
        {"Ctrl+Page Down", SDLK_PAGEDOWN, KMOD_LCTRL, E, 118},
        {"Ctrl+Home", SDLK_HOME, KMOD_LCTRL, E, 119},
        {"Ctrl+Page Up", SDLK_PAGEUP, KMOD_LCTRL, E, 132},
        {"Ctrl+Up", SDLK_UP, KMOD_LCTRL, E, 141},
        {"Ctrl+Down", SDLK_DOWN, KMOD_RCTRL, E, 145},
        {"Shift+Up stays Up", SDLK_UP, KMOD_LSHIFT, E, 72},
        {"keypad 8 without Num Lock is Up", SDLK_KP_8, 0, E, 72},
        {"keypad 3 without Num Lock is Page Down", SDLK_KP_3, 0, E, 81},
        {"keypad 8 with Num Lock types", SDLK_KP_8, KMOD_NUM, N, 0},
        {"a letter types through text input", SDLK_a, 0, N, 0},
        {"Shift+letter types through text input", SDLK_l, KMOD_LSHIFT, N, 0},
        {"Space types through text input", SDLK_SPACE, 0, N, 0},
        {"a modifier alone", SDLK_LSHIFT, KMOD_LSHIFT, N, 0},
    };
    for (const KeyCase& c : cases) {
        const DosKey key = MapKeyDown(c.symbol, c.modifiers);
        // Both fields are checked without stopping, so one run lists every wrong row by name.
        EXPECT_EQ(key.kind, c.kind) << c.name;
        EXPECT_EQ(key.code, c.code) << c.name;
    }
}

// One text event can carry several characters, hence a list of codes, in the order of the text.
TEST(KeyMapping, TextInputGivesPrintableAsciiCodes) {
    EXPECT_EQ(MapTextInput("q"), std::vector<uint8_t>{113});
    EXPECT_EQ(MapTextInput("Q"), std::vector<uint8_t>{81});
    EXPECT_EQ(MapTextInput(" \\:+"), (std::vector<uint8_t>{32, 92, 58, 43}));
    // The first two bytes are one UTF-8 character, and neither may slip through as a code of its
    // own; the z behind it must still give 122. The hex escape ends before z because z is no hex
    // digit.
    EXPECT_EQ(MapTextInput("\xC3\xA9z"), std::vector<uint8_t>{122}) << "a character beyond ASCII has no code";
    // 127 lies within ASCII but is a control code, not a printable character.
    EXPECT_TRUE(MapTextInput("\x7F").empty());
}

// Left and right Shift have separate bits, so both together give 0x03, while either Ctrl key sets
// the same bit 0x04. The last row adds up as 0x80 + 0x40 + 0x04 + 0x02 = 0xC6.
TEST(KeyMapping, StatusByteFollowsTheModifiers) {
    struct StatusCase {
        uint16_t modifiers;
        // The Insert state is a separate argument, not one of the modifier flags, and supplies bit
        // 7.
        bool insert;
        uint8_t expected;
    };
    // clang-format off
    const StatusCase cases[] = {
        {0, false, 0x00},          {KMOD_RSHIFT, false, 0x01}, {KMOD_LSHIFT, false, 0x02},
        {KMOD_SHIFT, false, 0x03}, {KMOD_LCTRL, false, 0x04},  {KMOD_RALT, false, 0x08},
        {KMOD_SCROLL, false, 0x10}, {KMOD_NUM, false, 0x20},   {KMOD_CAPS, false, 0x40},
        {0, true, 0x80},           {KMOD_CAPS | KMOD_LSHIFT | KMOD_RCTRL, true, 0xC6},
    };
    // clang-format on
    for (const StatusCase& c : cases)
        EXPECT_EQ(StatusByteFor(c.modifiers, c.insert), c.expected) << std::hex << c.modifiers;
}

// The page's keyboard: KeyboardEvent.key with its modifiers.
TEST(KeyMapping, WebKeysGiveTheSameCodesAsTheWindow) {
    // altGraph is kept apart from alt because they act differently on a character: @ typed with
    // AltGr gives 64, while Alt+x gives nothing.
    struct WebCase {
        const char* key;
        bool shift, ctrl, alt, altGraph;
        DosKey::Kind kind;
        uint8_t code;
    };
    // Ctrl with a letter ignores its case, so Ctrl+Shift+Z arrives as "Z" and still gives 26. Ctrl
    // leaves + as 43 but makes the space and [ give nothing. Key names with no mapping, such as
    // "Dead" or "F11", must give NONE rather than be taken for typed text.
    const WebCase cases[] = {
        {"Enter", false, false, false, false, C, 13},
        {"Enter", true, false, false, false, C, 13},
        {"Backspace", false, false, false, false, C, 8},
        {"Tab", false, false, false, false, C, 9},
        {"Escape", false, false, false, false, C, 27},
        {"a", false, true, false, false, C, 1},
        {"Z", true, true, false, false, C, 26},
        {"y", false, true, false, false, C, 25},
        {"F1", false, false, false, false, E, 59},
        {"F10", false, false, false, false, E, 68},
        {"F1", true, false, false, false, E, 84},
        {"F1", false, true, false, false, E, 94},
        {"F10", false, false, true, false, E, 113},
        {"F11", false, false, false, false, N, 0},
        {"Home", false, false, false, false, E, 71},
        {"ArrowUp", false, false, false, false, E, 72},
        {"PageUp", false, false, false, false, E, 73},
        {"ArrowLeft", false, false, false, false, E, 75},
        {"ArrowRight", false, false, false, false, E, 77},
        {"End", false, false, false, false, E, 79},
        {"ArrowDown", false, false, false, false, E, 80},
        {"PageDown", false, false, false, false, E, 81},
        {"Insert", false, false, false, false, E, 82},
        {"Delete", false, false, false, false, E, 83},
        {"ArrowUp", false, true, false, false, E, 141},
        {"ArrowDown", false, true, false, false, E, 145},
        {"PageUp", false, true, false, false, E, 132},
        {"ArrowUp", true, false, false, false, E, 72},
        {"q", false, false, false, false, C, 113},
        {"Q", true, false, false, false, C, 81},
        {" ", false, false, false, false, C, 32},
        {"\\", false, false, false, false, C, 92},
        {"+", true, false, false, false, C, 43},
        {"+", false, true, false, false, C, 43},
        {"@", false, false, false, true, C, 64},
        {"x", false, false, true, false, N, 0},
        {" ", false, true, false, false, N, 0},
        {"[", false, true, false, false, N, 0},
        {"\xC3\xA9", false, false, false, false, N, 0},
        {"Shift", true, false, false, false, N, 0},
        {"CapsLock", false, false, false, false, N, 0},
        {"Dead", false, false, false, false, N, 0},
        {"Unidentified", false, false, false, false, N, 0},
    };
    for (const WebCase& c : cases) {
        // A fresh event for each row, so no modifier carries over from the row before.
        WebKeyEvent event;
        event.key = c.key;
        event.shift = c.shift;
        event.ctrl = c.ctrl;
        event.alt = c.alt;
        event.altGraph = c.altGraph;
        const DosKey key = MapWebKeyDown(event);
        EXPECT_EQ(key.kind, c.kind) << c.key;
        // The message holds only the key, which several rows share; the expected code tells them
        // apart, as with 59, 84 and 94 for F1.
        EXPECT_EQ(key.code, c.code) << c.key;
    }
}

}  // namespace
