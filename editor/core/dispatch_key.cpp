/*
 * Reads one key and carries it through to its effect on the editor state. DispatchKey saves the
 * cursor position, reads the code and sends it to the character or the extended table, then lets
 * the selection follow the cursor. NoteKeyStart and NoteKeyEnd enclose the command and that
 * follow-up, while undo and redo return early and pass through neither.
 */
#include "editor/core/dispatch_key.h"

#include "display/input.h"
#include "editor/core/commands.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/model_file.h"
#include "editor/core/navigation.h"

using display::KB_EITHER_SHIFT;
using display::KEY_BACKSPACE;
using display::KEY_ENTER;
using display::SCAN_CTRL_DOWN;
using display::SCAN_CTRL_PAGE_DOWN;
using display::SCAN_CTRL_PAGE_UP;
using display::SCAN_CTRL_UP;
using display::SCAN_DOWN;
using display::SCAN_F1;
using display::SCAN_LEFT;
using display::SCAN_PAGE_DOWN;
using display::SCAN_PAGE_UP;
using display::SCAN_RIGHT;
using display::SCAN_UP;
using facetine::NoteKeyEnd;
using facetine::NoteKeyStart;
using facetine::REDO_KEY;
using facetine::RedoChange;
using facetine::RunCharacterKey;
using facetine::RunExtendedKey;
using facetine::UNDO_KEY;
using facetine::UndoChange;

namespace facetine {

namespace {
// sizeof counts bytes, so this equals the number of background colours only while each entry is
// one byte wide.
constexpr int16_t BACKGROUND_CHOICES = sizeof BACKGROUND_COLOURS;
}  // namespace

// Upper and lower case are separate keys: "C" raises the contrast and "c" lowers it. Codes without
// a case do nothing, though DispatchKey still runs FollowCursor after them.
void RunCharacterKey(int16_t code) {
    switch (code) {
        case KEY_BACKSPACE: CancelLast(); break;
        case KEY_ENTER:  // with a Shift key held, save and nothing else
            if (*KeyboardFlags & KB_EITHER_SHIFT) SaveModel();
            else CreatePolygon();
            break;
        case ' ': PlaceCorner(); break;
        case '+': BrightenCursorColour(); break;
        case '-': DarkenCursorColour(); break;
        case '.': TakeColourFromSelected(); break;
        case ':': GiveColourToSelected(); break;
        case 'C': IncreaseContrast(); break;
        case 'L': IncreaseLuminosity(); break;
        case '\\': SelectCornerNearCursor(); break;
        case 'b': MoveSelectedFirst(); break;
        case 'c': DecreaseContrast(); break;
        case 'h': WarpModel(); break;
        case 'l': DecreaseLuminosity(); break;
        case 'n': SelectNextPolygon(); break;
        case 'o': SetCameraOriginToCursor(); break;
        case 'p': MoveSelectedLast(); break;
        case 'q': break;  // no command; the frame loop ends after this frame
        case 's': SelectPolygonNearCursor(); break;
        case 't': SplitQuads(); break;
        case 'v': SelectCornerNearPointer(); break;
        case 'x': ToggleCursorColourMode(); break;
        case 'z':  // next background colour
            // The remainder wraps the index from the last choice back to 0, which keeps it inside
            // BACKGROUND_COLOURS.
            editor.backgroundIndex = static_cast<int16_t>((editor.backgroundIndex + 1) % BACKGROUND_CHOICES);
            break;
        default: break;
    }
}

void RunExtendedKey(int16_t scanCode) {
    switch (scanCode) {
        case SCAN_F1:  // show or hide the key list
            editor.keyListShown = editor.keyListShown ? 0 : 1;
            break;
        case SCAN_UP: CursorUp(); break;
        case SCAN_PAGE_UP: CursorAway(); break;
        case SCAN_LEFT: CursorLeft(); break;
        case SCAN_RIGHT: CursorRight(); break;
        case SCAN_DOWN: CursorDown(); break;
        case SCAN_PAGE_DOWN: CursorToward(); break;
        case SCAN_CTRL_PAGE_DOWN: CameraOriginToward(); break;
        case SCAN_CTRL_PAGE_UP: CameraOriginAway(); break;
        case SCAN_CTRL_UP: IncreaseCursorStep(); break;
        case SCAN_CTRL_DOWN: DecreaseCursorStep(); break;
        default: break;
    }
}

}  // namespace facetine

void DispatchKey() {
    // Must come before the command runs: FollowCursor moves the selected polygon by the difference
    // between this position and the new one.
    editor.previousCursorPos = editor.cursorPos;
    const int16_t code = ReadKey();
    if (code == UNDO_KEY || code == REDO_KEY) {
        // Undo and redo put the model back as it was, so the selection does not
        // follow the cursor after them: that would change it again.
        editor.lastKey = code;
        // Shift turns the undo key into redo; the redo key redoes with or without it.
        if (code == UNDO_KEY && !(*KeyboardFlags & KB_EITHER_SHIFT)) UndoChange();
        else RedoChange();
        return;
    }
    // A code of 0 announces an extended key, whose scan code comes from a second read. Without
    // that read the scan code would be left for the next call and taken there as a character.
    const int16_t scanCode = code == 0 ? ReadKey() : 0;
    NoteKeyStart(code, scanCode);
    if (code == 0) {
        RunExtendedKey(scanCode);
        editor.lastKey = 0;
    } else {
        editor.lastKey = code;
        RunCharacterKey(code);
    }
    // Runs before NoteKeyEnd, so the corners and polygons it drags change between the same two
    // notes as the command itself.
    FollowCursor();
    NoteKeyEnd(code, scanCode);
}
