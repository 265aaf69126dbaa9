#include "display/host_sdl_keys.h"

#include <SDL2/SDL_keycode.h>

namespace {

struct ExtendedKey {
    SDL_Keycode symbol;
    SDL_Keycode keypad;  // the keypad key that means the same with Num Lock off
    uint8_t plain;
    uint8_t withCtrl;
};

constexpr ExtendedKey NAVIGATION[] = {
    {SDLK_HOME, SDLK_KP_7, 71, 119},        {SDLK_UP, SDLK_KP_8, 72, 141},       {SDLK_PAGEUP, SDLK_KP_9, 73, 132},
    {SDLK_LEFT, SDLK_KP_4, 75, 115},        {SDLK_RIGHT, SDLK_KP_6, 77, 116},    {SDLK_END, SDLK_KP_1, 79, 117},
    {SDLK_DOWN, SDLK_KP_2, 80, 145},        {SDLK_PAGEDOWN, SDLK_KP_3, 81, 118}, {SDLK_INSERT, SDLK_KP_0, 82, 146},
    {SDLK_DELETE, SDLK_KP_PERIOD, 83, 147},
};

DosKey Extended(uint8_t scan) { return {DosKey::EXTENDED, scan}; }
DosKey Character(uint8_t code) { return {DosKey::CHARACTER, code}; }

}  // namespace

DosKey MapKeyDown(SDL_Keycode symbol, uint16_t modifiers) {
    const bool ctrl = modifiers & KMOD_CTRL;
    const bool shift = modifiers & KMOD_SHIFT;
    const bool alt = modifiers & KMOD_ALT;
    const bool numLock = modifiers & KMOD_NUM;

    if (symbol >= SDLK_F1 && symbol <= SDLK_F10) {
        const uint8_t index = static_cast<uint8_t>(symbol - SDLK_F1);
        if (alt) return Extended(static_cast<uint8_t>(104 + index));
        if (ctrl) return Extended(static_cast<uint8_t>(94 + index));
        if (shift) return Extended(static_cast<uint8_t>(84 + index));
        return Extended(static_cast<uint8_t>(59 + index));
    }
    for (const ExtendedKey& key : NAVIGATION) {
        if (symbol == key.symbol || (symbol == key.keypad && !numLock))
            return Extended(ctrl ? key.withCtrl : key.plain);
    }
    switch (symbol) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Character(13);
        case SDLK_BACKSPACE: return Character(8);
        case SDLK_TAB: return Character(9);
        case SDLK_ESCAPE: return Character(27);
        default: break;
    }
    if (ctrl && symbol >= SDLK_a && symbol <= SDLK_z) return Character(static_cast<uint8_t>(symbol - SDLK_a + 1));
    return {};
}

std::vector<uint8_t> MapTextInput(std::string_view utf8) {
    std::vector<uint8_t> codes;
    for (const char ch : utf8) {
        const auto byte = static_cast<uint8_t>(ch);
        if (byte >= 32 && byte <= 126) codes.push_back(byte);
    }
    return codes;
}

uint8_t StatusByteFor(uint16_t modifiers, bool insertOn) {
    uint8_t flags = 0;
    if (modifiers & KMOD_RSHIFT) flags |= 0x01;
    if (modifiers & KMOD_LSHIFT) flags |= 0x02;
    if (modifiers & KMOD_CTRL) flags |= 0x04;
    if (modifiers & KMOD_ALT) flags |= 0x08;
    if (modifiers & KMOD_SCROLL) flags |= 0x10;
    if (modifiers & KMOD_NUM) flags |= 0x20;
    if (modifiers & KMOD_CAPS) flags |= 0x40;
    if (insertOn) flags |= 0x80;
    return flags;
}
