#include "editor/core/readouts.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "display/display.h"
#include "display/text.h"
#include "editor/core/editor_state.h"
#include "model/model.h"

using display::SCREEN_HEIGHT;
using model::CornersOf;
using model::MODEL_GROUPS;

namespace facetine {

namespace {

// The line buffer each readout is formatted into before it is drawn.
char textBuffer[40];

constexpr int16_t READOUT_COLOUR = 127;  // the brightest red
constexpr int16_t READOUT_COLUMN = 5;
constexpr int16_t GLYPH_HEIGHT = 6;  // rows of a DrawText cell
constexpr int16_t KEY_LIST_COLUMN = 14;
constexpr int16_t KEY_LIST_COLOUR = 191;

// A readout number: the value truncated toward zero as a 32-bit integer, of which
// the low 16 bits are shown as a signed number. A value with no 32-bit integer
// (NaN, infinities, beyond +-2^31) gives the indefinite integer 0x80000000, whose
// low 16 bits are 0, as the floating-point unit does.
int16_t Low16OfTruncation(float value) {
    int32_t whole = INT32_MIN;
    if (std::isfinite(value) && value > -2147483648.0f && value < 2147483648.0f) whole = static_cast<int32_t>(value);
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(whole)));
}

void DrawReadoutLine(int16_t row) { DrawText(READOUT_COLUMN, row, textBuffer, READOUT_COLOUR, 0); }

// Draws a "VTX k OF PLG i" line for every corner that sits exactly on the
// selected corner, in list order.
void DrawSharedCorners() {
    const int16_t owner = editor.selectedVertexPolygon;
    const int16_t index = editor.selectedVertexIndex;
    if (owner < 0) return;
    if (owner >= MODEL_GROUPS || index < 0 || index >= SLOTS_PER_POLYGON) return;
    const int slot = SLOTS_PER_POLYGON * owner + index;
    const float px = coordX[slot], py = coordY[slot], pz = coordZ[slot];

    float yLine = 25.0f;
    for (int i = 0; i < polygonCount; ++i) {
        for (int k = 0; k < CornersOf(i); ++k) {
            const int s = SLOTS_PER_POLYGON * i + k;
            if (coordX[s] != px || coordY[s] != py || coordZ[s] != pz) continue;
            // The row is taken wide: with thousands of corners on one spot it would
            // pass the 16-bit range. A line from row 195 on would reach below the
            // last row, and every later line lies lower still: the list ends there.
            const int32_t row = static_cast<int32_t>(yLine);
            if (row + GLYPH_HEIGHT > SCREEN_HEIGHT) return;
            std::snprintf(textBuffer, sizeof textBuffer, "VTX %d OF PLG %d", int(int16_t(k)), int(int16_t(i)));
            DrawReadoutLine(static_cast<int16_t>(row));
            yLine = yLine + 10.0f;
        }
    }
}

// One step of the key list: a box filled by its corners, or a command line.
struct KeyListStep {
    bool isBox;
    int16_t x0, y0, x1, y1;  // a box; a line uses y0 as its row
    int16_t colour;
    const char* text;
};

constexpr KeyListStep Box(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t colour) {
    return {true, x0, y0, x1, y1, colour, nullptr};
}

constexpr KeyListStep Line(int16_t row, const char* text) {
    return {false, KEY_LIST_COLUMN, row, 0, 0, KEY_LIST_COLOUR, text};
}

// The panel in drawing order: the black title bar, the dark red block, the blue
// rules between the groups of lines and the black bottom bar.
constexpr KeyListStep KEY_LIST[] = {
    Box(13, 14, 275, 21, 0),
    Line(15, "                           FACETINE+ KEYLIST"),
    Box(13, 21, 275, 193, 72),
    Box(13, 21, 275, 22, 254),
    Line(23, "SPACEBAR - PLACE VERTEX"),
    Line(29, "ENTER - CREATE POLYGON (AFTER VERTEXES ARE PLACED)"),
    Line(35, "BACKSPACE - CANSEL VERTEX OR LATEST POLYGON"),
    Line(41, "V - SELECT VERTEX AT MOUSE"),
    Line(47, "BACKSLASH - SELECT VERTEX AT CURSOR"),
    Line(53, "+ - BRIGHTEN COLOUR OF CURSOR"),
    Line(59, "- - DARKEN COLOUR OF CURSOR"),
    Line(65, ". - CHANGE CURSOR COLOR TO COLOR OF SELECTED POLYGON"),
    Line(71, ": - CHANGE SELECTED POLYGON COLOR TO CURSOR COLOR"),
    Line(77, "C - DECREASE CONTRAST"),
    Line(83, "SHIFT + C - INCREASE CONTRAST"),
    Line(89, "L - DECREASE LUMINOSITY"),
    Line(95, "SHIFT + L - INCREASE LUMINOSITY"),
    Line(101, "S - SELECT POLYGON CLOSEST TO CURSOR"),
    Line(107, "P - PUT SELECED POLYGON ABOVE THE OTHERS / SELECT LATEST POLYGON"),
    Line(113, "B - PUT SELECTED POLYGON BELOW THE OTHERS / SELECT FIRST POLYGON"),
    Line(119, "T - SPLIT 4-VERTEXED POLYGON INTO TWO 3-VERTEXED POLYGONS"),
    Line(125, "H - WARP MODEL AWAY FROM THE CURSOR (CHANGE ALL COORDINATES)"),
    Line(131, "O - SET CAMERA'S ORIGIN TO CURSOR'S LOCATION"),
    Box(13, 137, 275, 138, 254),
    Line(139, "SHIFT + ENTER - SAVE TO FACETINE.ZMD"),
    Line(145, "Q - QUIT FACETINE WITHOUT SAVING"),
    Box(13, 151, 275, 152, 254),
    Line(153, "CURSOR KEYS/PGUP-PGDOWN - MOVE CURSOR"),
    Line(159, "CTRL + UP/DOWN - ALTER PRECISION OF CURSOR(!)"),
    Line(165, "LEFT MOUSE BUTTON + MOUSE MOVEMENT - ZOOM IN/OUT"),
    Line(171, "RIGHT MOUSE BUTTON + MOUSE MOVEMENT - TURN CAMERA AROUND"),
    Box(13, 177, 275, 178, 254),
    Line(179, "Z - CHANGE BACKGROUND COLOR       N - NEXT POLY."),
    Line(185, "X - CHANGE CURSOR COLOR"),
    Box(13, 191, 275, 192, 254),
    Box(13, 192, 275, 200, 0),
    Line(193, "F1 - SHOW/HIDE THIS KEYLIST"),
};

}  // namespace

void DrawReadouts() {
    std::snprintf(textBuffer, sizeof textBuffer, "CRH %d; %d; %d", int(Low16OfTruncation(editor.cursorPos.x)),
                  int(Low16OfTruncation(editor.cursorPos.y)), int(Low16OfTruncation(editor.cursorPos.z)));
    DrawReadoutLine(5);

    if (editor.selectedPolygon != -1) {
        std::snprintf(textBuffer, sizeof textBuffer, "PLG %d;", int(editor.selectedPolygon));
        DrawReadoutLine(15);
    }

    DrawSharedCorners();
}

void DrawKeyList() {
    for (const KeyListStep& step : KEY_LIST) {
        if (step.isBox) FillRect(FrameBuffer, step.x0, step.y0, step.x1, step.y1, 0, 0, step.colour);
        else DrawSmallText(step.x0, step.y0, 0, step.text, step.colour);
    }
}

}  // namespace facetine
