/*
 * Turns an SDL key press into a DOS key in two steps: SdlKeyName reduces the symbol to a name,
 * settling Num Lock on the way, and MapKeyDown passes that name with the held modifiers to
 * MapNamedKey. StatusByteFor separately packs the same modifier word into the status byte. No
 * state is kept between calls.
 */
#include "display/host_sdl_keys.h"

#include <SDL2/SDL_keycode.h>

namespace display {

namespace {

struct NamedSymbol {
    SDL_Keycode symbol;
    SDL_Keycode keypad;  // the keypad key that means the same with Num Lock off (0: none)
    std::string_view name;
};

constexpr NamedSymbol NAMES[] = {
    {SDLK_HOME, SDLK_KP_7, "Home"},
    {SDLK_UP, SDLK_KP_8, "ArrowUp"},
    {SDLK_PAGEUP, SDLK_KP_9, "PageUp"},
    {SDLK_LEFT, SDLK_KP_4, "ArrowLeft"},
    {SDLK_RIGHT, SDLK_KP_6, "ArrowRight"},
    {SDLK_END, SDLK_KP_1, "End"},
    {SDLK_DOWN, SDLK_KP_2, "ArrowDown"},
    {SDLK_PAGEDOWN, SDLK_KP_3, "PageDown"},
    {SDLK_INSERT, SDLK_KP_0, "Insert"},
    {SDLK_DELETE, SDLK_KP_PERIOD, "Delete"},
    {SDLK_RETURN, SDLK_KP_ENTER, "Enter"},
    {SDLK_BACKSPACE, 0, "Backspace"},
    {SDLK_TAB, 0, "Tab"},
    {SDLK_ESCAPE, 0, "Escape"},
};

constexpr std::string_view FUNCTION_KEYS[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"};
constexpr std::string_view LETTERS = "abcdefghijklmnopqrstuvwxyz";

}  // namespace

std::string_view SdlKeyName(SDL_Keycode symbol, uint16_t modifiers) {
    const bool numLock = modifiers & KMOD_NUM;
    // SDL numbers F1 to F10 consecutively, so the difference is the index: F3 gives 2.
    if (symbol >= SDLK_F1 && symbol <= SDLK_F10) return FUNCTION_KEYS[symbol - SDLK_F1];
    for (const NamedSymbol& key : NAMES) {
        // Keypad Enter is Enter whatever Num Lock says.
        const bool keypadCounts = key.keypad != 0 && (!numLock || key.keypad == SDLK_KP_ENTER);
        // SDLK_KP_7 is "Home" with Num Lock off and has no name with it on. The test for 0 above
        // keeps SDL's unknown key, which is also 0, from matching Backspace.
        if (symbol == key.symbol || (keypadCounts && symbol == key.keypad)) return key.name;
    }
    // SDL's letter symbols are lower case even with Shift held, which is the form MapNamedKey
    // accepts.
    if (symbol >= SDLK_a && symbol <= SDLK_z) return LETTERS.substr(size_t(symbol - SDLK_a), 1);
    return {};
}

DosKey MapKeyDown(SDL_Keycode symbol, uint16_t modifiers) {
    KeyModifiers held;
    held.shift = modifiers & KMOD_SHIFT;
    held.ctrl = modifiers & KMOD_CTRL;
    held.alt = modifiers & KMOD_ALT;
    return MapNamedKey(SdlKeyName(symbol, modifiers), held);
}

uint8_t StatusByteFor(uint16_t modifiers, bool insertOn) {
    ModifierState state;
    state.rightShift = modifiers & KMOD_RSHIFT;
    state.leftShift = modifiers & KMOD_LSHIFT;
    state.ctrl = modifiers & KMOD_CTRL;
    state.alt = modifiers & KMOD_ALT;
    state.scrollLock = modifiers & KMOD_SCROLL;
    state.numLock = modifiers & KMOD_NUM;
    state.capsLock = modifiers & KMOD_CAPS;
    // SDL's modifier word has no Insert bit, so the caller supplies that toggle.
    state.insert = insertOn;
    return StatusByteOf(state);
}

}  // namespace display
