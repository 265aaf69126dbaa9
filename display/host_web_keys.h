// The web page's keyboard as the DOS keyboard delivers it: a KeyboardEvent's key
// (the browser has already applied the layout, Shift, Caps Lock and Num Lock) and
// the modifiers it carries, put into the shared key table (key_mapping.h). Pure,
// so that it is tested natively beside the window's mapping.
//
// A key whose name is one character types that character when it is printable
// ASCII, as the window's text input does: not with left Alt held (AltGr types), and
// with Ctrl only where the X keyboard also types it (Ctrl with a letter gives 1..26,
// Ctrl with @ A-Z [ \ ] ^ _ ` a-z { | } ~, Space, 2-8 or / gives a control
// character, which has no code here).
#pragma once
#include <string_view>
#include <vector>

#include "display/key_mapping.h"

namespace display {

struct WebKeyEvent {
    std::string_view key;  // KeyboardEvent.key
    bool shift = false;
    bool ctrl = false;
    bool alt = false;       // KeyboardEvent.altKey
    bool altGraph = false;  // getModifierState("AltGraph")
};

// What one key press gives the editor: nothing, one character or one extended key.
DosKey MapWebKeyDown(const WebKeyEvent& event);

}  // namespace display
