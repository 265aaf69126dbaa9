// DispatchKey: every key of both tables reaches its command, keys without one run
// nothing, and the selection follows the cursor after every key.
#include <filesystem>

#include "editor/core/commands.h"
#include "editor/core/dispatch_key.h"
#include "editor/core/model_file.h"
#include "editor/core/navigation.h"
#include "editor/core/tests/command_fixture.h"
#include "editor/script/tests/script_runner.h"

using display::KB_LEFT_SHIFT;
using facetine::BrightenCursorColour;
using facetine::CameraOriginAway;
using facetine::CameraOriginToward;
using facetine::CancelLast;
using facetine::CreatePolygon;
using facetine::CursorAway;
using facetine::CursorDown;
using facetine::CursorLeft;
using facetine::CursorRight;
using facetine::CursorToward;
using facetine::CursorUp;
using facetine::DarkenCursorColour;
using facetine::DecreaseContrast;
using facetine::DecreaseCursorStep;
using facetine::DecreaseLuminosity;
using facetine::EditorTest;
using facetine::GiveColourToSelected;
using facetine::IncreaseContrast;
using facetine::IncreaseCursorStep;
using facetine::IncreaseLuminosity;
using facetine::MODEL_FILE_NAME;
using facetine::ModelSnapshot;
using facetine::MoveSelectedFirst;
using facetine::MoveSelectedLast;
using facetine::PlaceCorner;
using facetine::SelectCornerNearCursor;
using facetine::SelectCornerNearPointer;
using facetine::SelectNextPolygon;
using facetine::SelectPolygonNearCursor;
using facetine::SetCameraOriginToCursor;
using facetine::SetModel;
using facetine::SplitQuads;
using facetine::TakeColourFromSelected;
using facetine::TestPolygon;
using facetine::ToggleCursorColourMode;
using facetine::WarpModel;
using model::EncodeModel;
using view3d::Vec3f;

namespace {

// The tests compare whole states, model storage and editor together, so a key that also touches
// something unrelated fails as well.
class DispatchKeyTest : public EditorTest {
protected:
    // A scene in which every command changes something: two quads around a
    // triangle, three pending corners, polygon 1 selected, the cursor and pointer
    // near corners but on none.
    static void SetScene() {
        // Three polygons fill groups 0 to 2, so the pending corners are the filler values in slots
        // 12 to 14 of group 3.
        SetModel({
            TestPolygon{{Vec3f{0, 0, 0}, Vec3f{30, 0, 0}, Vec3f{30, 30, 0}, Vec3f{0, 30, 0}}, 4, 20},
            TestPolygon{{Vec3f{-30, 0, 10}, Vec3f{-10, 0, 10}, Vec3f{-10, 20, 10}, Vec3f{5, 5, 5}}, 3, 50},
            TestPolygon{{Vec3f{0, -40, 5}, Vec3f{20, -40, 5}, Vec3f{20, -20, 5}, Vec3f{0, -20, 5}}, 4, 7},
        });
        editor.pendingCount = 3;
        // The middle polygon can move both to the front and to the back of the list. Its colour 50
        // differs from the cursor's 30, so copying in either direction is visible.
        editor.selectedPolygon = 1;
        // The nearest corner is (30, 0, 0), at squared distance 4 + 6.25 + 1 = 11.25. Jumping
        // there also drags the selected polygon by (2, -2.5, -1).
        editor.cursorPos = Vec3f{28, 2.5f, 1};
        editor.cursorStep = 3;
        editor.cursorColour = 30;
        editor.pointerX = 150;  // (-10, 0, 10) is drawn at (153, 100)
    }

    struct State {
        ModelSnapshot model;
        EditorState editor;
    };
    static State Now() { return State{ModelSnapshot::Take(), editor}; }
};

TEST_F(DispatchKeyTest, EveryKeyRunsItsCommandAndThenTheSelectionFollows) {
    struct Case {
        const char* key;
        bool extended;
        uint8_t code;
        void (*command)();
    };
    // The code alone does not identify a key: 118 is "v" as a plain key and Ctrl+Page Down as an
    // extended one, so each case says which table it belongs to.
    const Case cases[] = {
        {"Backspace", false, 8, CancelLast},
        {"Enter", false, 13, CreatePolygon},
        {"Space", false, 32, PlaceCorner},
        {"+", false, 43, BrightenCursorColour},
        {"-", false, 45, DarkenCursorColour},
        {".", false, 46, TakeColourFromSelected},
        {":", false, 58, GiveColourToSelected},
        {"C", false, 67, IncreaseContrast},
        {"L", false, 76, IncreaseLuminosity},
        {"Backslash", false, 92, SelectCornerNearCursor},
        {"b", false, 98, MoveSelectedFirst},
        {"c", false, 99, DecreaseContrast},
        {"h", false, 104, WarpModel},
        {"l", false, 108, DecreaseLuminosity},
        {"n", false, 110, SelectNextPolygon},
        {"o", false, 111, SetCameraOriginToCursor},
        {"p", false, 112, MoveSelectedLast},
        {"s", false, 115, SelectPolygonNearCursor},
        {"t", false, 116, SplitQuads},
        {"v", false, 118, SelectCornerNearPointer},
        {"x", false, 120, ToggleCursorColourMode},
        {"Up", true, 72, CursorUp},
        {"Page Up", true, 73, CursorAway},
        {"Left", true, 75, CursorLeft},
        {"Right", true, 77, CursorRight},
        {"Down", true, 80, CursorDown},
        {"Page Down", true, 81, CursorToward},
        {"Ctrl+Page Down", true, 118, CameraOriginToward},
        {"Ctrl+Page Up", true, 132, CameraOriginAway},
        {"Ctrl+Up", true, 141, IncreaseCursorStep},
        {"Ctrl+Down", true, 145, DecreaseCursorStep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Reset();
        SetScene();
        const State untouched = Now();
        // The expected state comes from calling the command directly, with the same steps around
        // it as a key press: remember the cursor, run, follow. The table therefore needs no
        // results of its own.
        Press(c.command);
        State expected = Now();
        // Press does not touch the last key, so it is filled in by hand. An extended key leaves 0
        // there, not its scan code.
        expected.editor.lastKey = c.extended ? 0 : c.code;

        // The second run must start from the same scene. Reset also puts the status byte back to
        // 0, without which Enter could save the model instead of creating a polygon.
        Reset();
        SetScene();
        ASSERT_TRUE(c.extended ? HostPushExtendedKey(c.code) : HostPushKey(c.code));
        DispatchKey();

        const State got = Now();
        EXPECT_TRUE(got.model == expected.model);
        EXPECT_TRUE(got.editor == expected.editor);
        EXPECT_FALSE(got.model == untouched.model && got.editor == untouched.editor) << "the key changed nothing";
        // An extended key is buffered as a 0 followed by its scan code; an empty buffer shows that
        // both were read by the one call.
        EXPECT_EQ(HostKeysBuffered(), 0);
    }
}

TEST_F(DispatchKeyTest, KeysWithoutACommandOnlySetTheLastKey) {
    struct Case {
        const char* key;
        bool extended;
        uint8_t code;
    };
    // Several entries are near misses of real keys: capitals whose lower-case letter has a
    // command, and extended 115, which as a plain code is "s". Plain "q" is here because
    // dispatching it only records the key.
    const Case cases[] = {
        {"S", false, 83},         {"Q", false, 81},   {"P", false, 80},  {"T", false, 84},
        {"V", false, 86},         {"a", false, 97},   {"1", false, 49},  {"Tab", false, 9},
        {"q", false, 113},        {"Home", true, 71}, {"End", true, 79}, {"extended 113", true, 113},
        {"Ctrl+Left", true, 115},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Reset();
        SetScene();
        State expected = Now();
        // The cursor is remembered even when no command runs. Its movement is then zero, so
        // following it leaves the selected polygon where it is and the model must stay
        // bit-identical.
        expected.editor.previousCursorPos = editor.cursorPos;
        expected.editor.lastKey = c.extended ? 0 : c.code;
        ASSERT_TRUE(c.extended ? HostPushExtendedKey(c.code) : HostPushKey(c.code));

        DispatchKey();

        EXPECT_TRUE(Now().model == expected.model);
        EXPECT_TRUE(Now().editor == expected.editor);
    }
}

TEST_F(DispatchKeyTest, ShiftEnterSavesOnlyThePolygonsAndKeepsThePendingCorners) {
    const std::filesystem::path folder = script_runner::FreshFolder();
    ASSERT_FALSE(folder.empty());
    // The model file name is relative and the current directory belongs to the whole process, so
    // the old one is kept to be restored at the end.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);

    SetScene();
    // Encoded before the key press, while three corners are pending, so that the saved file can be
    // compared with it byte for byte.
    const std::vector<uint8_t> polygonsOnly = EncodeModel();
    const State before = Now();
    // Enter has code 13 with or without Shift; only the status byte tells saving from creating a
    // polygon, so it must be set before the key is dispatched.
    HostSetStatusByte(KB_LEFT_SHIFT);
    HostPushKey(13);
    DispatchKey();

    EXPECT_EQ(script_runner::ReadBytes(MODEL_FILE_NAME), polygonsOnly);
    // Three polygons give 2 + 150 = 152 bytes; the pending group adds nothing.
    EXPECT_EQ(polygonsOnly.size(), 2u + 50u * 3u);
    EXPECT_TRUE(Now().model == before.model);
    EXPECT_EQ(editor.pendingCount, 3);
    // The pending corners still become a polygon with the next plain Enter.
    HostSetStatusByte(0);
    HostPushKey(13);
    DispatchKey();
    EXPECT_EQ(polygonCount, 4);
    // Group 3 held the filler count 203 until now, so the 3 was written when Enter turned the
    // pending corners into a polygon.
    EXPECT_EQ(vertexCount[3], 3);

    // Leave the folder before deleting it, since some systems refuse to remove the current
    // directory of a running process.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

}  // namespace
