// The selection follows the cursor after every key: the weld rule, Caps Lock and
// the drag of the selected polygon.
#include <vector>

#include "editor/core/commands.h"
#include "editor/core/navigation.h"
#include "editor/core/tests/command_fixture.h"

using facetine::CursorAway;
using facetine::CursorDown;
using facetine::CursorRight;
using facetine::CursorToward;
using facetine::CursorUp;
using facetine::EditorTest;
using facetine::ModelSnapshot;
using facetine::SelectCornerNearCursor;
using facetine::SetModel;
using facetine::TestPolygon;
using facetine::ToggleCursorColourMode;
using view3d::Vec3f;

namespace {

class FollowCursorTest : public EditorTest {
protected:
    const Vec3f w{10, 0, 0};
    // A and B share the corner w; C has a corner next to w; a pending corner sits on w.
    const TestPolygon a = {{w, Vec3f{10, 5, 0}, Vec3f{15, 5, 0}, Vec3f{77, 77, 77}}, 3, 1};
    const TestPolygon b = {{Vec3f{0, 0, 0}, Vec3f{5, 5, 0}, w, Vec3f{10, 0, 0}}, 3, 2};
    const TestPolygon c = {{Vec3f{10, 0, 0.5f}, Vec3f{20, 0, 0}, Vec3f{20, 5, 0}, Vec3f{20, 5, 5}}, 4, 3};

    void SetScene() {
        SetModel({a, b, c});
        editor.pendingCount = 1;
        coordX[12] = w.x, coordY[12] = w.y, coordZ[12] = w.z;
    }

    static void SetSlot(ModelSnapshot& s, int slot, Vec3f p) {
        s.x[slot] = p.x;
        s.y[slot] = p.y;
        s.z[slot] = p.z;
    }
};

TEST_F(FollowCursorTest, ASelectedCornerDragsTheCornersWeldedToItUnlessCapsLockIsOn) {
    struct Case {
        const char* what;
        uint8_t flags;
        bool welded;
    };
    const Case cases[] = {
        {"no flags", 0x00, true},
        {"either Shift", 0x03, true},
        {"Caps Lock", 0x40, false},
        {"Caps Lock and Shift", 0x43, false},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        Reset();
        SetScene();
        HostSetStatusByte(t.flags);
        editor.selectedVertexPolygon = 0;
        editor.selectedVertexIndex = 0;
        editor.cursorPos = w;
        ModelSnapshot expected = ModelSnapshot::Take();
        const Vec3f moved{15, 0, 0};
        SetSlot(expected, 0, moved);
        // B's corner 2 is welded; its unused fourth slot also holds w but is no corner,
        // and C's corner and the pending corner are not welded either.
        if (t.welded) SetSlot(expected, 6, moved);

        Press(CursorRight);

        EXPECT_TRUE(ModelSnapshot::Take() == expected);
    }
}

TEST_F(FollowCursorTest, ASelectedPolygonMovesByTheCursorsMovement) {
    struct Case {
        const char* what;
        void (*key)();
        Vec3f delta;
    };
    const Case cases[] = {
        {"Right", CursorRight, {5, 0, 0}},
        {"Up", CursorUp, {0, -5, 0}},
        {"Page Up", CursorAway, {0, 0, 5}},
        {"a key that does not move the cursor", ToggleCursorColourMode, {0, 0, 0}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        Reset();
        SetScene();
        editor.selectedPolygon = 2;
        editor.cursorPos = Vec3f{0.25f, 1, 2};
        ModelSnapshot expected = ModelSnapshot::Take();
        for (int k = 0; k < 4; ++k) {
            expected.x[8 + k] += t.delta.x;
            expected.y[8 + k] += t.delta.y;
            expected.z[8 + k] += t.delta.z;
        }

        Press(t.key);

        EXPECT_TRUE(ModelSnapshot::Take() == expected);
    }
}

TEST_F(FollowCursorTest, ASelectedCornerOfTheSelectedPolygonEndsAtTheCursorPlusItsMovement) {
    SetScene();
    editor.selectedPolygon = 0;
    editor.selectedVertexPolygon = 0;
    editor.selectedVertexIndex = 0;
    editor.cursorPos = w;
    ModelSnapshot expected = ModelSnapshot::Take();
    SetSlot(expected, 0, Vec3f{20, 0, 0});  // onto the cursor, then moved with its polygon
    SetSlot(expected, 1, Vec3f{15, 5, 0});
    SetSlot(expected, 2, Vec3f{20, 5, 0});
    SetSlot(expected, 6, Vec3f{15, 0, 0});  // welded, but not part of the selected polygon

    Press(CursorRight);

    EXPECT_TRUE(ModelSnapshot::Take() == expected);
}

TEST_F(FollowCursorTest, CornerJumpsDragTheSelectedPolygonByTheJump) {
    SetScene();
    editor.selectedPolygon = 2;
    editor.cursorPos = Vec3f{2, 4, 0};  // nearest corner: B's (5, 5, 0)
    ModelSnapshot expected = ModelSnapshot::Take();
    for (int k = 0; k < 4; ++k) {
        expected.x[8 + k] += 3;
        expected.y[8 + k] += 1;
    }

    Press(SelectCornerNearCursor);

    EXPECT_EQ(editor.selectedVertexPolygon, 1);
    EXPECT_EQ(editor.selectedVertexIndex, 1);
    EXPECT_TRUE(ModelSnapshot::Take() == expected);
}

TEST_F(FollowCursorTest, WithoutASelectionNothingMoves) {
    SetScene();
    const ModelSnapshot before = ModelSnapshot::Take();
    for (void (*key)() : {CursorRight, CursorDown, CursorToward, SelectCornerNearCursor, SelectCornerNearCursor})
        Press(key);
    EXPECT_TRUE(ModelSnapshot::Take() == before);
}

}  // namespace
