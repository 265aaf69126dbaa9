#include "display/host_web_keys.h"

#include <string>

namespace display {

namespace {

// The characters the X keyboard turns into control characters with Ctrl held.
bool CtrlMakesControlCharacter(char ch) {
    return (ch >= '@' && ch <= '~') || ch == ' ' || ch == '/' || (ch >= '2' && ch <= '8');
}

}  // namespace

DosKey MapWebKeyDown(const WebKeyEvent& event) {
    KeyModifiers held;
    held.shift = event.shift;
    held.ctrl = event.ctrl;
    held.alt = event.alt && !event.altGraph;
    std::string name(event.key);
    // Ctrl with a letter is the letter whichever case Shift or Caps Lock gives it.
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') name[0] = static_cast<char>(name[0] - 'A' + 'a');
    const DosKey named = MapNamedKey(name, held);
    if (named.kind != DosKey::NONE) return named;

    if (event.key.size() != 1) return {};  // a named key without a code, or beyond ASCII
    const char ch = event.key[0];
    if (held.alt) return {};
    if (event.ctrl && CtrlMakesControlCharacter(ch)) return {};
    const std::vector<uint8_t> codes = MapTextInput(event.key);
    if (codes.empty()) return {};
    return {DosKey::CHARACTER, codes[0]};
}

}  // namespace display
