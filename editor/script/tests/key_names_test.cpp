// Key names in headless scripts: each name gives the code the window's keyboard
// gives for that key with those modifiers held, and the modifiers' status bits.
#include "editor/script/key_names.h"

#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include "display/host_sdl_keys.h"
#include "editor/script/headless_script.h"
#include "editor/script/tests/script_runner.h"

using display::DosKey;
using display::MapKeyDown;
using display::StatusByteFor;
using facetine::NAME_ALT;
using facetine::NAME_CTRL;
using facetine::NAME_SHIFT;
using facetine::NamedKey;
using facetine::ParseScriptLine;
using facetine::ReadKeyName;
using facetine::RecordedKeyName;
using facetine::ScriptCommand;
using facetine::ScriptLine;
using facetine::ScriptOp;

namespace {

struct Named {
    const char* name;
    bool extended;
    uint8_t code;
    uint8_t modifiers;
};

constexpr uint8_t S = NAME_SHIFT, C = NAME_CTRL, A = NAME_ALT;

TEST(KeyNames, EveryNameGivesItsCodeAndModifiers) {
    // clang-format off
    const Named cases[] = {
        {"q", false, 113, 0},           {"Q", false, 81, 0},           {"+", false, 43, 0},
        {"\\", false, 92, 0},           {":", false, 58, 0},           {"~", false, 126, 0},
        {"Enter", false, 13, 0},        {"enter", false, 13, 0},       {"ENTER", false, 13, 0},
        {"Space", false, 32, 0},        {"Backspace", false, 8, 0},    {"Tab", false, 9, 0},
        {"Escape", false, 27, 0},       {"Shift+Enter", false, 13, S}, {"shift+enter", false, 13, S},
        {"Ctrl+Z", false, 26, C},       {"Ctrl+z", false, 26, C},      {"Ctrl+A", false, 1, C},
        {"Ctrl+Y", false, 25, C},       {"Ctrl+Shift+Z", false, 26, C | S}, {"Shift+Ctrl+Z", false, 26, C | S},
        {"Shift+C", false, 67, S},      {"Shift+c", false, 99, S},     {"Alt+x", false, 120, A},
        {"Ctrl+Enter", false, 13, C},   {"Ctrl++", false, 43, C},      {"Shift+5", false, 53, S},
        {"Ctrl+Alt+Shift+Space", false, 32, C | A | S},
        {"F1", true, 59, 0},            {"f10", true, 68, 0},          {"Shift+F1", true, 84, S},
        {"Ctrl+F1", true, 94, C},       {"Alt+F1", true, 104, A},      {"Alt+F10", true, 113, A},
        {"Ctrl+Alt+F2", true, 105, C | A}, {"Shift+Ctrl+F3", true, 96, C | S},
        {"Home", true, 71, 0},          {"Up", true, 72, 0},           {"PageUp", true, 73, 0},
        {"pageup", true, 73, 0},        {"Left", true, 75, 0},         {"Right", true, 77, 0},
        {"End", true, 79, 0},           {"Down", true, 80, 0},         {"PageDown", true, 81, 0},
        {"Insert", true, 82, 0},        {"Delete", true, 83, 0},       {"Ctrl+Left", true, 115, C},
        {"Ctrl+Right", true, 116, C},   {"Ctrl+End", true, 117, C},    {"Ctrl+PageDown", true, 118, C},
        {"Ctrl+Home", true, 119, C},    {"Ctrl+PageUp", true, 132, C}, {"Ctrl+Up", true, 141, C},
        {"Ctrl+Down", true, 145, C},    {"Ctrl+Insert", true, 146, C}, {"Ctrl+Delete", true, 147, C},
        {"Shift+Up", true, 72, S},      {"Alt+Left", true, 75, A},
    };
    // clang-format on
    for (const Named& c : cases) {
        SCOPED_TRACE(c.name);
        NamedKey key;
        std::string reason;
        ASSERT_TRUE(ReadKeyName(c.name, c.extended, key, reason)) << reason;
        EXPECT_EQ(key.code, c.code);
        EXPECT_EQ(key.modifiers, c.modifiers);

        // The script line reads the same.
        ScriptCommand command;
        std::string error;
        const std::string line = std::string(c.extended ? "ext " : "key ") + c.name;
        ASSERT_EQ(ParseScriptLine(line, command, error), ScriptLine::Command) << error;
        EXPECT_EQ(command.op, c.extended ? ScriptOp::Ext : ScriptOp::Key);
        EXPECT_EQ(command.a, c.code);
        EXPECT_EQ(command.modifiers, c.modifiers);
    }
}

TEST(KeyNames, NumbersStayNumbers) {
    for (const auto& [line, code] : {std::pair{"key 5", 5}, {"key 0x20", 32}, {"ext 59", 59}, {"key +43", 43}}) {
        ScriptCommand command;
        std::string error;
        ASSERT_EQ(ParseScriptLine(line, command, error), ScriptLine::Command) << error;
        EXPECT_EQ(command.a, code) << line;
        EXPECT_EQ(command.modifiers, 0) << line;
    }
}

TEST(KeyNames, UnknownNamesAreRefused) {
    for (const char* name : {"", "Foo", "qq", "Ctrl+", "Shift+", "Meta+q", "Ctrl+Foo", "F0", "F11", "F01", "Left",
                             "PageUp", "Enterr", "Ctrl-Z"}) {
        NamedKey key;
        std::string reason;
        EXPECT_FALSE(ReadKeyName(name, false, key, reason)) << name;
    }
    for (const char* name : {"", "q", "Enter", "Space", "F11", "Shift+", "Ctrl+q", "Up+Down", "Page Up"}) {
        NamedKey key;
        std::string reason;
        EXPECT_FALSE(ReadKeyName(name, true, key, reason)) << name;
    }
}

// The names say what the window's keyboard does: the same key with the same
// modifiers held gives the same code there.
TEST(KeyNames, AgreeWithTheWindowsKeyboard) {
    struct Key {
        const char* name;
        SDL_Keycode symbol;
    };
    // clang-format off
    const Key keys[] = {
        {"Enter", SDLK_RETURN}, {"Backspace", SDLK_BACKSPACE}, {"Tab", SDLK_TAB},     {"Escape", SDLK_ESCAPE},
        {"F1", SDLK_F1},         {"F5", SDLK_F5},               {"F10", SDLK_F10},     {"Home", SDLK_HOME},
        {"Up", SDLK_UP},         {"PageUp", SDLK_PAGEUP},       {"Left", SDLK_LEFT},   {"Right", SDLK_RIGHT},
        {"End", SDLK_END},       {"Down", SDLK_DOWN},           {"PageDown", SDLK_PAGEDOWN},
        {"Insert", SDLK_INSERT}, {"Delete", SDLK_DELETE},       {"a", SDLK_a},         {"z", SDLK_z},
    };
    const std::pair<const char*, uint16_t> held[] = {
        {"", KMOD_NONE}, {"Shift+", KMOD_LSHIFT}, {"Ctrl+", KMOD_LCTRL}, {"Alt+", KMOD_LALT},
        {"Ctrl+Shift+", KMOD_LCTRL | KMOD_LSHIFT}, {"Ctrl+Alt+", KMOD_LCTRL | KMOD_LALT},
    };
    // clang-format on
    for (const Key& k : keys) {
        for (const auto& [prefix, modifiers] : held) {
            const std::string name = std::string(prefix) + k.name;
            SCOPED_TRACE(name);
            const DosKey window = MapKeyDown(k.symbol, modifiers);
            // Letters without Ctrl come through text input, not as a key code.
            if (window.kind == DosKey::NONE) continue;
            NamedKey key;
            std::string reason;
            ASSERT_TRUE(ReadKeyName(name, window.kind == DosKey::EXTENDED, key, reason)) << reason;
            EXPECT_EQ(key.code, window.code);
            EXPECT_EQ(key.modifiers, StatusByteFor(modifiers, false));
        }
    }
}

// A recording names every key that has a name without Shift or Alt, and the name
// reads back as that key.
TEST(KeyNames, RecordedNamesReadBack) {
    int named = 0;
    for (int extended = 0; extended < 2; ++extended) {
        for (int code = 0; code < 256; ++code) {
            const std::string name = RecordedKeyName(extended, static_cast<uint8_t>(code));
            if (name.empty()) continue;
            ++named;
            SCOPED_TRACE(name);
            NamedKey key;
            std::string reason;
            ASSERT_TRUE(ReadKeyName(name, extended, key, reason)) << reason;
            EXPECT_EQ(key.code, code);
            EXPECT_EQ(key.modifiers & ~NAME_CTRL, 0);
        }
    }
    // 5 character keys, Ctrl+A..Z less Backspace, Tab and Enter, the 94 printable
    // characters less the digits and "#"; 10 F-keys and 10 navigation keys, each with
    // and without Ctrl.
    EXPECT_EQ(named, 5 + 23 + 83 + 20 + 20);
    EXPECT_EQ(RecordedKeyName(false, '5'), "");
    EXPECT_EQ(RecordedKeyName(false, '#'), "");
    EXPECT_EQ(RecordedKeyName(false, 200), "");
    EXPECT_EQ(RecordedKeyName(true, 84), "");  // Shift+F1: Shift comes from the flags
    EXPECT_EQ(RecordedKeyName(false, 26), "Ctrl+Z");
    EXPECT_EQ(RecordedKeyName(true, 141), "Ctrl+Up");
}

// Scripts with names run as the same scripts with numbers and flags lines; a
// modifier in a name holds for the frame that reads that key and no other, even
// when the keys after it wait in the buffer.
TEST(KeyNames, ANamesModifierHoldsForItsKeyAlone) {
    // Three corners; Shift+Enter and Enter wait in the buffer together. A polygon
    // shows from the frame after the one that made it.
    const std::string corners = "key Space\next Right\nkey Space\next Down\nkey Space\nframe 5\n";
    const std::string named = corners + "key Shift+Enter\nkey Enter\nframe 3\nraw screen.raw\n";
    const std::string numbered =
        "key 32\next 77\nkey 32\next 80\nkey 32\nframe 5\n"
        "flags 2\nkey 13\nframe\nflags 0\nkey 13\nframe 2\nraw screen.raw\n";
    // Held over both keys, Shift saves twice and makes no polygon.
    const std::string heldOver = corners + "flags 2\nkey Enter\nkey Enter\nframe 2\nflags 0\nframe\nraw screen.raw\n";

    const script_runner::ScriptRun a = script_runner::RunScript(named);
    const script_runner::ScriptRun b = script_runner::RunScript(numbered);
    const script_runner::ScriptRun c = script_runner::RunScript(heldOver);
    for (const script_runner::ScriptRun* run : {&a, &b, &c}) ASSERT_EQ(run->exitCode, 0) << run->errorOutput;
    // The save came before the polygon: an empty model.
    EXPECT_EQ(script_runner::ReadBytes(a.File("FACETINE.ZMD")), (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(script_runner::ReadBytes(a.File("screen.raw")), script_runner::ReadBytes(b.File("screen.raw")));
    EXPECT_EQ(script_runner::ReadBytes(a.File("FACETINE.ZMD")), script_runner::ReadBytes(b.File("FACETINE.ZMD")));
    EXPECT_NE(script_runner::ReadBytes(a.File("screen.raw")), script_runner::ReadBytes(c.File("screen.raw")))
        << "the polygon is drawn only when Shift was let go for the second Enter";

    // A name's modifier joins what flags holds: with Caps Lock on, Shift+Enter saves.
    const script_runner::ScriptRun d = script_runner::RunScript("flags 64\nkey Shift+Enter\nframe\n");
    ASSERT_EQ(d.exitCode, 0) << d.errorOutput;
    EXPECT_TRUE(d.Has("FACETINE.ZMD"));
}

TEST(KeyNames, AnUnknownNameStopsTheRunWithItsLineNumber) {
    const script_runner::ScriptRun run = script_runner::RunScript("key z\nframe\n\nkey Shift+Foo\nraw screen.raw\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errorOutput,
              "facetine: script line 4: key: expected a character code 1..255 or a key name, got \"Shift+Foo\"\n");
    EXPECT_FALSE(run.Has("screen.raw"));
}

}  // namespace
