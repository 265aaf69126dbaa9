// Undo and redo through the keys: Ctrl+Z (26), Ctrl+Y (25), Ctrl+Shift+Z.
#include <random>
#include <vector>

#include "editor/core/tests/history_support.h"
#include "editor/script/tests/script_runner.h"

using facetine::EditorTest;
using facetine::history;
using facetine::HISTORY_BUDGET_BYTES;
using facetine::RedoChange;
using facetine::RedoSteps;
using facetine::ResetHistory;
using facetine::SameBits;
using facetine::SetModel;
using facetine::TestPolygon;
using facetine::UndoChange;
using facetine::UndoSteps;
using model::ClearModel;
using model::CornerAt;
using model::EncodeModel;
using model::MODEL_GROUPS;
using model::MODEL_SLOTS;
using model::ModelUnsaved;
using model::NoteModelSaved;
using model::SlotOf;
using view3d::Vec3f;

namespace {

using namespace history_support;

class HistoryTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        ResetHistory();
    }
    // Three quads side by side, the history started on them.
    void ThreeQuads() {
        SetModel({
            TestPolygon{{Vec3f{0, 0, 0}, Vec3f{10, 0, 0}, Vec3f{10, 10, 0}, Vec3f{0, 10, 0}}, 4, 10},
            TestPolygon{{Vec3f{20, 0, 0}, Vec3f{30, 0, 0}, Vec3f{30, 10, 0}, Vec3f{20, 10, 0}}, 4, 40},
            TestPolygon{{Vec3f{40, 0, 0}, Vec3f{50, 0, 0}, Vec3f{50, 10, 0}, Vec3f{40, 10, 0}}, 4, 70},
        });
        ResetHistory();
    }
};

TEST_F(HistoryTest, EachChangingKeyIsOneStepThatUndoAndBothRedoKeysTake) {
    struct Case {
        const char* key;
        void (*press)();
    };
    // clang-format off
    const Case cases[] = {
        {"Space", [] { Key(32); }},
        {"Enter", [] { Key(32); Key(32); Key(32); Key(13); }},  // three corners, then the step of Enter
        {"Backspace (a pending corner)", [] { Key(32); Key(8); }},
        {"Backspace (a polygon)", [] { Key(8); }},
        {"t", [] { Key(116); }},
        {"h", [] { Key(104); }},
        {"p", [] { editor.selectedPolygon = 0; Key(112); }},
        {"b", [] { editor.selectedPolygon = 2; Key(98); }},
        {":", [] { editor.selectedPolygon = 1; Key(58); }},
        {"C", [] { Key(67); }},
        {"c", [] { Key(99); }},
        {"L", [] { Key(76); }},
        {"l", [] { Key(108); }},
        {"moves of a polygon", [] { editor.selectedPolygon = 1; Ext(RIGHT); Ext(RIGHT); Ext(UP); }},
        {"moves of a corner", [] { Key(92); Ext(LEFT); Ext(PAGE_UP); Ext(DOWN); }},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Reset();
        ThreeQuads();
        editor.cursorPos = Vec3f{3, -4, 2};
        editor.cursorColour = 5;
        // The case's last step is the change under test.
        c.press();
        ASSERT_GE(UndoSteps(), 1u);
        const size_t steps = UndoSteps();
        const Saved after = Now();
        Undo();
        const Saved before = Now();
        EXPECT_FALSE(before == after) << "the key changed nothing";
        EXPECT_EQ(UndoSteps(), steps - 1);
        ExpectSelectionConsistent("after the undo");
        Redo();
        EXPECT_TRUE(Now() == after) << "Ctrl+Y";
        Undo();
        EXPECT_TRUE(Now() == before);
        ShiftRedo();
        EXPECT_TRUE(Now() == after) << "Ctrl+Shift+Z";
        EXPECT_EQ(RedoSteps(), 0u);
    }
}

TEST_F(HistoryTest, KeysThatChangeOnlyTheViewMakeNoStep) {
    ThreeQuads();
    for (int code : {43, 45, 46, 111, 120, 122, 110, 115, 113, 97}) Key(code);
    for (int scan : {59, 141, 145, 118, 132, RIGHT, UP, PAGE_DOWN}) Ext(scan);  // cursor moves with no selection
    Key(92);  // a corner selected: the cursor jumps, the model stays
    EXPECT_EQ(UndoSteps(), 0u);
    EXPECT_FALSE(ModelUnsaved());
}

TEST_F(HistoryTest, UndoAndRedoWithNothingToTakeChangeNothing) {
    ThreeQuads();
    editor.selectedPolygon = 1;
    editor.cursorPos = Vec3f{1, 2, 3};
    editor.previousCursorPos = Vec3f{-5, 0, 0};  // a drag would show if FollowCursor ran
    const Saved model = Now();
    EditorState state = editor;
    Undo();
    state.lastKey = 26;
    state.previousCursorPos = editor.cursorPos;
    EXPECT_TRUE(Now() == model);
    EXPECT_TRUE(editor == state);
    Redo();
    ShiftRedo();
    state.lastKey = 26;
    EXPECT_TRUE(Now() == model);
    EXPECT_TRUE(editor == state);
}

TEST_F(HistoryTest, ConsecutiveMovesOfOneSelectionAreOneStepAndAnyOtherKeyEndsIt) {
    ThreeQuads();
    const Saved start = Now();
    editor.selectedPolygon = 1;
    Ext(RIGHT);
    Ext(RIGHT);
    Ext(DOWN);
    const Saved moved = Now();
    EXPECT_EQ(UndoSteps(), 1u);
    Key(122);  // z: a view key between moves
    Ext(LEFT);
    EXPECT_EQ(UndoSteps(), 2u);
    Undo();
    EXPECT_TRUE(Now() == moved);
    Undo();
    EXPECT_TRUE(Now() == start);
    EXPECT_EQ(editor.selectedPolygon, 1);
    // Moves that come back to where they began leave nothing to undo.
    Redo();
    Redo();
    Ext(RIGHT);
    Ext(LEFT);
    EXPECT_EQ(UndoSteps(), 2u);
    EXPECT_EQ(RedoSteps(), 0u);
}

TEST_F(HistoryTest, ANewChangeAfterUndosDropsTheRedoSteps) {
    ThreeQuads();
    Key(67);
    Key(67);
    Key(76);
    Undo();
    Undo();
    EXPECT_EQ(RedoSteps(), 2u);
    Key(108);
    EXPECT_EQ(RedoSteps(), 0u);
    EXPECT_EQ(UndoSteps(), 2u);
    const Saved now = Now();
    Redo();
    EXPECT_TRUE(Now() == now);
}

TEST_F(HistoryTest, TheSelectionComesBackWithTheModelWhereItStillFits) {
    ThreeQuads();
    // Backspace removes the selected latest polygon; undo brings both back.
    editor.selectedPolygon = 2;
    Key(8);
    EXPECT_EQ(editor.selectedPolygon, -1);
    Undo();
    EXPECT_EQ(polygonCount, 3);
    EXPECT_EQ(editor.selectedPolygon, 2);
    // Redo removes it again, and the selection with it.
    Redo();
    EXPECT_EQ(editor.selectedPolygon, -1);
    Undo();

    // "p" moves polygon 0 last and selects it there; undo selects it where it was.
    editor.selectedPolygon = 0;
    Key(112);
    EXPECT_EQ(editor.selectedPolygon, 2);
    Undo();
    EXPECT_EQ(editor.selectedPolygon, 0);
    EXPECT_EQ(colour[0], 10);

    // A dragged corner goes back; the cursor stays, so the corner is let go.
    editor.selectedPolygon = -1;
    editor.cursorPos = Vec3f{9, 1, 0};
    Key(92);  // corner (0, 1) at (10, 0, 0)
    ASSERT_EQ(editor.selectedVertexPolygon, 0);
    Ext(RIGHT);
    Ext(RIGHT);
    Undo();
    EXPECT_TRUE(SameBits(CornerAt(SlotOf(0, 1)), Vec3f{10, 0, 0}));
    EXPECT_TRUE(SameBits(editor.cursorPos, Vec3f{20, 0, 0}));
    EXPECT_EQ(editor.selectedVertexPolygon, -1);
    EXPECT_EQ(editor.selectedVertexIndex, -1);
    // Moving on now moves the cursor alone.
    const Saved before = Now();
    Ext(RIGHT);
    EXPECT_TRUE(Now() == before);
    // Redo puts the corner back on the cursor's old place, where the cursor no
    // longer is: it stays unselected.
    Redo();
    EXPECT_TRUE(SameBits(CornerAt(SlotOf(0, 1)), Vec3f{20, 0, 0}));
    EXPECT_EQ(editor.selectedVertexPolygon, -1);
}

TEST_F(HistoryTest, UnsavedChangesFollowSavesUndoAndRedo) {
    ThreeQuads();
    EXPECT_FALSE(ModelUnsaved());
    Key(32);  // a pending corner is not saved
    EXPECT_FALSE(ModelUnsaved());
    Key(67);
    EXPECT_TRUE(ModelUnsaved());
    Undo();
    EXPECT_FALSE(ModelUnsaved());
    Redo();
    NoteModelSaved();  // what a save that went through does
    EXPECT_FALSE(ModelUnsaved());
    Undo();
    EXPECT_TRUE(ModelUnsaved());
}

TEST_F(HistoryTest, AModelChangedOutsideTheKeysForgetsTheSteps) {
    ThreeQuads();
    Key(67);
    colour[0] = 200;  // neither a key nor an undo
    const Saved changed = Now();
    Undo();
    EXPECT_TRUE(Now() == changed);
    EXPECT_EQ(UndoSteps(), 0u);
    Key(76);
    Undo();
    EXPECT_TRUE(Now() == changed);
}

// A full model of whole and fractional coordinates: a warp by a large step loses
// the low bits of the fractional ones, and the next warps lose more or nothing.
// Every step goes back bit for bit, and forward again.
TEST_F(HistoryTest, AFullModelWarpedAThousandTimesGoesBackAndForthBitForBit) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> fraction(-1.0f, 1.0f);
    std::uniform_int_distribution<int> whole(-500, 500);
    auto value = [&] { return random() % 8 == 0 ? fraction(random) : static_cast<float>(whole(random)); };
    for (int s = 0; s < MODEL_SLOTS; ++s) {
        coordX[s] = value();
        coordY[s] = value();
        coordZ[s] = value();
    }
    for (int g = 0; g < MODEL_GROUPS; ++g) vertexCount[g] = static_cast<uint8_t>(g % 6);  // 0..5 corners
    polygonCount = MAX_POLYGONS;
    ResetHistory();
    const Saved start = Now();
    editor.cursorPos = Vec3f{1000.5f, -3000.25f, 700.75f};
    Key(104);
    const Saved once = Now();
    editor.cursorPos = Vec3f{-0.25f, 3.0f, 1.0e-3f};
    for (int n = 1; n < 1000; ++n) Key(104);
    const Saved end = Now();
    EXPECT_EQ(UndoSteps(), 1000u);
    for (int n = 1; n < 1000; ++n) Undo();
    EXPECT_TRUE(Now() == once);
    Undo();
    EXPECT_TRUE(Now() == start);
    while (RedoChange()) {
    }
    EXPECT_TRUE(Now() == end);
}

TEST_F(HistoryTest, TheOldestStepsGiveWayToTheBudget) {
    ThreeQuads();
    editor.selectedPolygon = 1;
    // Moves with a view key between them: one step each, all of one size.
    auto step = [] {
        Ext(RIGHT);
        Key(122);
    };
    step();
    const size_t oneStep = history.bytes;
    history.budgetBytes = 5 * oneStep;
    std::vector<Saved> states;
    for (int n = 0; n < 20; ++n) {
        states.push_back(Now());
        step();
    }
    EXPECT_EQ(UndoSteps(), 5u);
    EXPECT_EQ(history.bytes, 5 * oneStep);
    while (UndoChange()) {
    }
    EXPECT_TRUE(Now() == states[15]);
    history.budgetBytes = HISTORY_BUDGET_BYTES;
}

}  // namespace

namespace {

// Headless scripts reach undo and redo through the same keys: a session that
// undoes and redoes saves what the keys left, and saves along the way see each
// step.
TEST(HistoryScript, UndoAndRedoKeysInAScriptSaveWhatTheyLeave) {
    const char* script =
        "key 32\nframe\next 77\nframe\nkey 32\nframe\next 80\nframe\nkey 32\nframe\n"
        "key 13\nframe\n"                    // a triangle (0,0,0) (5,0,0) (5,5,0) in colour 32
        "key 76\nframe\n"                    // L: colour 33
        "key 8\nframe\n"                     // Backspace: the triangle goes
        "flags 1\nkey 13\nframe\nflags 0\n"  // saved empty
        "key 26\nframe\n"                    // back: the triangle in colour 33
        "key 26\nframe\n"                    // back: colour 32
        "flags 2\nkey 26\nframe\nflags 0\n"  // Ctrl+Shift+Z: colour 33 again
        "key 25\nframe\n"                    // Ctrl+Y: the triangle gone again
        "key 26\nframe\n"                    // and back
        "flags 2\nkey 13\nframe\nflags 0\n";
    const script_runner::ScriptRun run = script_runner::RunScript(script);
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput;
    EXPECT_EQ(run.errorOutput, "");

    ClearModel();
    const Vec3f corners[3] = {{0, 0, 0}, {5, 0, 0}, {5, 5, 0}};
    for (int k = 0; k < 3; ++k) {
        coordX[k] = corners[k].x;
        coordY[k] = corners[k].y;
        coordZ[k] = corners[k].z;
    }
    vertexCount[0] = 3;
    colour[0] = 33;
    polygonCount = 1;
    EXPECT_EQ(script_runner::ReadBytes(run.File("FACETINE.ZMD")), EncodeModel());
}

}  // namespace
