// "+", "-", ".", ":" and the contrast and luminosity keys "C", "c", "L", "l".
#include "editor/core/commands.h"
#include "editor/core/tests/command_fixture.h"

using facetine::BrightenCursorColour;
using facetine::DarkenCursorColour;
using facetine::DecreaseContrast;
using facetine::DecreaseLuminosity;
using facetine::EditorTest;
using facetine::FillWithTriangles;
using facetine::GiveColourToSelected;
using facetine::IncreaseContrast;
using facetine::IncreaseLuminosity;
using facetine::ModelSnapshot;
using facetine::TakeColourFromSelected;
using facetine::TestPolygon;
using facetine::WriteGroup;

namespace {

class ColourCommandsTest : public EditorTest {};

// The two limits are one-sided. Plus stops raising at 62 and leaves 200 alone, while minus stops
// only at the low end, so 200 becomes 199 and 0 stays 0 instead of being lifted to 1.
TEST_F(ColourCommandsTest, PlusAndMinusKeepTheCursorColourWithinOneToSixtyTwo) {
    struct Case {
        void (*command)();
        int16_t before, after;
    };
    const Case cases[] = {
        {BrightenCursorColour, 32, 33},   {BrightenCursorColour, 61, 62}, {BrightenCursorColour, 62, 62},
        {BrightenCursorColour, 200, 200},  // loaded by "."
        {DarkenCursorColour, 32, 31},     {DarkenCursorColour, 2, 1},     {DarkenCursorColour, 1, 1},
        {DarkenCursorColour, 0, 0},       {DarkenCursorColour, 200, 199},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " -> " << c.after);
        editor.cursorColour = c.before;
        c.command();
        EXPECT_EQ(editor.cursorColour, c.after);
    }
}

TEST_F(ColourCommandsTest, DotAndColonCopyBetweenCursorAndSelectedPolygon) {
    FillWithTriangles(3);
    // The filler triangles carry colours from 1 to 62, so 200 lies outside the range that plus and
    // minus work towards, and a clamp during the copy would show.
    colour[1] = 200;
    const ModelSnapshot untouched = ModelSnapshot::Take();

    editor.cursorColour = 17;
    TakeColourFromSelected();  // nothing selected
    GiveColourToSelected();
    EXPECT_EQ(editor.cursorColour, 17);
    EXPECT_TRUE(ModelSnapshot::Take() == untouched);

    editor.selectedPolygon = 1;
    TakeColourFromSelected();
    EXPECT_EQ(editor.cursorColour, 200);  // not clamped

    editor.selectedPolygon = 2;
    // 0x1F5 is 501; storing it in a byte keeps 501 - 256 = 245, which is 0xF5.
    editor.cursorColour = 0x1F5;  // only the low byte is given
    GiveColourToSelected();
    ModelSnapshot expected = untouched;
    expected.colours[2] = 0xF5;
    EXPECT_TRUE(ModelSnapshot::Take() == expected);
}

// Contrast moves colours away from 32 or back towards it: 20 goes to 18 or 21, 50 to 51 or 48, and
// 32 stays. Both contrast keys and luminosity up end within 1 to 62, but luminosity down has no
// upper limit, so 255 becomes 254.
TEST_F(ColourCommandsTest, ContrastAndLuminosityGiveTheTabulatedColours) {
    struct Case {
        uint8_t old;
        uint8_t contrastUp, contrastDown, luminosityUp, luminosityDown;
    };
    const Case cases[] = {
        {0, 1, 3, 1, 1},      {1, 1, 4, 2, 1},      {20, 18, 21, 21, 19},  {32, 32, 32, 33, 31},
        {33, 33, 32, 34, 32}, {40, 40, 39, 41, 39}, {50, 51, 48, 51, 49},  {60, 62, 57, 61, 59},
        {61, 62, 58, 62, 60}, {62, 62, 59, 62, 61}, {100, 62, 62, 62, 99}, {255, 62, 62, 62, 254},
    };
    struct Command {
        const char* key;
        void (*run)();
        // The member pointer picks the column of the table, so one loop can check all four
        // commands.
        uint8_t Case::*expected;
    };
    const Command commands[] = {
        {"C", IncreaseContrast, &Case::contrastUp},
        {"c", DecreaseContrast, &Case::contrastDown},
        {"L", IncreaseLuminosity, &Case::luminosityUp},
        {"l", DecreaseLuminosity, &Case::luminosityDown},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.key);
        // The previous command has recoloured the model, so each one starts from fresh storage.
        Reset();
        int i = 0;
        for (const Case& c : cases) WriteGroup(i++, TestPolygon{{}, 3, c.old});
        polygonCount = static_cast<int16_t>(i);
        editor.cursorColour = 40;
        // The twelve cases fill groups 0 to 11. Group 12 is then the pending group and keeps its
        // filler colour 12, so a command that runs one group too far changes the snapshot.
        editor.pendingCount = 2;
        ModelSnapshot expected = ModelSnapshot::Take();
        i = 0;
        for (const Case& c : cases) expected.colours[i++] = c.*command.expected;

        command.run();

        // Only the colours of the polygons change: not the group after them, not
        // the cursor colour.
        EXPECT_TRUE(ModelSnapshot::Take() == expected);
        // The snapshot comparison only says that something differs; this loop names the old colour
        // that went wrong.
        for (int k = 0; k < polygonCount; ++k)
            EXPECT_EQ(colour[k], expected.colours[k]) << "old colour " << int(cases[k].old);
        EXPECT_EQ(editor.cursorColour, 40);
    }
}

}  // namespace
