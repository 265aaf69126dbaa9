#include "editor/dispatch_key.h"

#include "display/input.h"
#include "editor/editor_state.h"
#include "editor/model_file.h"

namespace {
constexpr uint8_t EITHER_SHIFT = KB_RIGHT_SHIFT | KB_LEFT_SHIFT;
constexpr int16_t BACKGROUND_CHOICES = sizeof BACKGROUND_COLOURS;
}  // namespace

void RunCharacterKey(int16_t code) {
    switch (code) {
        case 13:  // Enter: with a Shift key held, save and nothing else
            if (*KeyboardFlags & EITHER_SHIFT) {
                SaveModel();
            } else {
                // Without Shift: make a polygon of the pending corners (CreatePolygon).
            }
            break;
        case 113:  // q: no command; the frame loop ends after this frame
            break;
        case 122:  // z: next background colour
            editor.backgroundIndex = static_cast<int16_t>((editor.backgroundIndex + 1) % BACKGROUND_CHOICES);
            break;
        default:
            break;
    }
}

void RunExtendedKey(int16_t scanCode) {
    switch (scanCode) {
        case 59:  // F1: show or hide the key list
            editor.keyListShown = editor.keyListShown ? 0 : 1;
            break;
        default:
            break;
    }
}

void DispatchKey() {
    editor.previousCursorPos = editor.cursorPos;
    const int16_t code = ReadKey();
    if (code == 0) {
        RunExtendedKey(ReadKey());
        editor.lastKey = 0;
    } else {
        editor.lastKey = code;
        RunCharacterKey(code);
    }
    // The selection follows the cursor after every key: FollowCursor() goes here.
}
