#include "editor/core/dispatch_key.h"

#include "display/input.h"
#include "editor/core/commands.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/model_file.h"
#include "editor/core/navigation.h"

namespace {
constexpr uint8_t EITHER_SHIFT = KB_RIGHT_SHIFT | KB_LEFT_SHIFT;
constexpr int16_t BACKGROUND_CHOICES = sizeof BACKGROUND_COLOURS;
}  // namespace

void RunCharacterKey(int16_t code) {
    switch (code) {
        case 8: CancelLast(); break;  // Backspace
        case 13:                      // Enter: with a Shift key held, save and nothing else
            if (*KeyboardFlags & EITHER_SHIFT) SaveModel();
            else CreatePolygon();
            break;
        case 32: PlaceCorner(); break;               // Space
        case 43: BrightenCursorColour(); break;      // +
        case 45: DarkenCursorColour(); break;        // -
        case 46: TakeColourFromSelected(); break;    // .
        case 58: GiveColourToSelected(); break;      // :
        case 67: IncreaseContrast(); break;          // C
        case 76: IncreaseLuminosity(); break;        // L
        case 92: SelectCornerNearCursor(); break;    // Backslash
        case 98: MoveSelectedFirst(); break;         // b
        case 99: DecreaseContrast(); break;          // c
        case 104: WarpModel(); break;                // h
        case 108: DecreaseLuminosity(); break;       // l
        case 110: SelectNextPolygon(); break;        // n
        case 111: SetCameraOriginToCursor(); break;  // o
        case 112: MoveSelectedLast(); break;         // p
        case 113: break;                             // q: no command; the frame loop ends after this frame
        case 115: SelectPolygonNearCursor(); break;  // s
        case 116: SplitQuads(); break;               // t
        case 118: SelectCornerNearPointer(); break;  // v
        case 120: ToggleCursorColourMode(); break;   // x
        case 122:                                    // z: next background colour
            editor.backgroundIndex = static_cast<int16_t>((editor.backgroundIndex + 1) % BACKGROUND_CHOICES);
            break;
        default: break;
    }
}

void RunExtendedKey(int16_t scanCode) {
    switch (scanCode) {
        case 59:  // F1: show or hide the key list
            editor.keyListShown = editor.keyListShown ? 0 : 1;
            break;
        case 72: CursorUp(); break;
        case 73: CursorAway(); break;  // Page Up
        case 75: CursorLeft(); break;
        case 77: CursorRight(); break;
        case 80: CursorDown(); break;
        case 81: CursorToward(); break;         // Page Down
        case 118: CameraOriginToward(); break;  // Ctrl+Page Down
        case 132: CameraOriginAway(); break;    // Ctrl+Page Up
        case 141: IncreaseCursorStep(); break;  // Ctrl+Up
        case 145: DecreaseCursorStep(); break;  // Ctrl+Down
        default: break;
    }
}

void DispatchKey() {
    editor.previousCursorPos = editor.cursorPos;
    const int16_t code = ReadKey();
    if (code == UNDO_KEY || code == REDO_KEY) {
        // Undo and redo put the model back as it was, so the selection does not
        // follow the cursor after them: that would change it again.
        editor.lastKey = code;
        if (code == UNDO_KEY && !(*KeyboardFlags & EITHER_SHIFT)) UndoChange();
        else RedoChange();
        return;
    }
    const int16_t scanCode = code == 0 ? ReadKey() : 0;
    NoteKeyStart(code, scanCode);
    if (code == 0) {
        RunExtendedKey(scanCode);
        editor.lastKey = 0;
    } else {
        editor.lastKey = code;
        RunCharacterKey(code);
    }
    FollowCursor();
    NoteKeyEnd(code, scanCode);
}
