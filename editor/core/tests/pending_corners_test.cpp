// Space, Enter and Backspace: placing corners, joining them, taking them back.
#include "editor/core/commands.h"
#include "editor/core/navigation.h"
#include "editor/core/tests/command_fixture.h"

using facetine::CancelLast;
using facetine::CreatePolygon;
using facetine::CursorDown;
using facetine::CursorRight;
using facetine::EditorTest;
using facetine::FillWithTriangles;
using facetine::ModelSnapshot;
using facetine::PlaceCorner;
using facetine::SameBits;
using facetine::SelectCornerNearCursor;
using view3d::Vec3f;

namespace {

// Follows a polygon from placed corners to a joined polygon and back. PlaceCorner() fills the
// group right after the last polygon, CreatePolygon() turns that group into a polygon, and
// CancelLast() takes back first pending corners and then polygons. Coordinates stay in their slots
// through joining and cancelling; only counts, the colour and the selections change. The tests
// therefore take a snapshot, edit the few values that should differ and compare the whole model.
class PendingCornersTest : public EditorTest {};

TEST_F(PendingCornersTest, SpaceStoresTheCursorInTheNextPendingSlot) {
    struct Case {
        int polygons;
        int16_t pending;
        bool stores;
    };
    const Case cases[] = {
        {0, 0, true},     {0, 3, true},    {7, 1, true}, {0, 4, false},  // a fifth corner is refused
        {1000, 0, true},  {1000, 3, true},                               // the spare group after polygon 999
        {1000, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.polygons << " polygons, " << c.pending << " pending");
        Reset();
        FillWithTriangles(c.polygons);
        editor.pendingCount = c.pending;
        editor.cursorPos = Vec3f{1.5f, -2.0f, 3.25f};
        ModelSnapshot expected = ModelSnapshot::Take();
        // The next free slot follows from both counts: 7 polygons with 1 pending corner give slot
        // 29, and 1000 polygons with 3 pending give slot 4003, the last one of the spare group.
        const int slot = 4 * c.polygons + c.pending;
        if (c.stores) {
            expected.x[slot] = 1.5f;
            expected.y[slot] = -2.0f;
            expected.z[slot] = 3.25f;
        }

        PlaceCorner();

        EXPECT_TRUE(ModelSnapshot::Take() == expected);
        EXPECT_EQ(editor.pendingCount, c.stores ? c.pending + 1 : c.pending);
    }
}

// Each corner is a copy of the cursor at the moment of the press, so later moves do not disturb
// it. The cursor starts at the origin with a step of 5, which gives (5, 0, 0) and then (5, 5, 0).
TEST_F(PendingCornersTest, SpaceAfterCursorMovesPlacesCornersInOrder) {
    Press(PlaceCorner);
    Press(CursorRight);
    Press(PlaceCorner);
    Press(CursorDown);
    Press(PlaceCorner);
    EXPECT_EQ(editor.pendingCount, 3);
    const Vec3f expected[3] = {{0, 0, 0}, {5, 0, 0}, {5, 5, 0}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(SameBits(Vec3f{coordX[k], coordY[k], coordZ[k]}, expected[k])) << k;
    }
}

TEST_F(PendingCornersTest, EnterJoinsThreeOrFourPendingCornersInPlace) {
    struct Case {
        int polygons;
        int16_t pending;
        int16_t cursorColour;
        bool creates;
    };
    const Case cases[] = {
        {0, 0, 32, false},   {0, 1, 32, false}, {5, 2, 32, false},  // too few: corners stay
        {0, 3, 32, true},    {5, 4, 17, true},  {2, 3, 300, true},  // only the low byte becomes the colour
        {999, 4, 9, true},                                          // the thousandth polygon
        {1000, 3, 9, false},                                        // the model is full
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.polygons << " polygons, " << c.pending << " pending");
        Reset();
        FillWithTriangles(c.polygons);
        editor.pendingCount = c.pending;
        editor.cursorColour = c.cursorColour;
        ModelSnapshot expected = ModelSnapshot::Take();
        // Joining writes three values: the polygon count, the new polygon's corner count and its
        // colour. A refused join must leave the snapshot as it was.
        if (c.creates) {
            expected.count = static_cast<int16_t>(c.polygons + 1);
            expected.vertices[c.polygons] = static_cast<uint8_t>(c.pending);
            // A cursor colour of 300 is stored as 44, since 300 - 256 = 44.
            expected.colours[c.polygons] = static_cast<uint8_t>(c.cursorColour & 0xFF);
        }

        CreatePolygon();

        EXPECT_TRUE(ModelSnapshot::Take() == expected);
        // After a join the pending count restarts at 0 for the next group. After a refusal it is
        // kept, so the corners can still be completed or taken back.
        EXPECT_EQ(editor.pendingCount, c.creates ? 0 : c.pending);
    }
}

// Five presses from two pending corners and two polygons: two drop the corners, two remove the
// polygons, and the last finds nothing left and must not take a count below zero.
TEST_F(PendingCornersTest, BackspaceDropsPendingCornersBeforeAnyPolygon) {
    FillWithTriangles(2);
    editor.pendingCount = 2;
    const ModelSnapshot before = ModelSnapshot::Take();
    struct Step {
        int16_t pending;
        int16_t polygons;
    };
    const Step after[] = {{1, 2}, {0, 2}, {0, 1}, {0, 0}, {0, 0}};
    for (const Step& s : after) {
        CancelLast();
        EXPECT_EQ(editor.pendingCount, s.pending);
        EXPECT_EQ(polygonCount, s.polygons);
    }
    // Nothing but the counts changed: dropped corners and removed polygons keep
    // their values in the slots.
    ModelSnapshot expected = before;
    expected.count = 0;
    EXPECT_TRUE(ModelSnapshot::Take() == expected);
}

// The polygon selection and the corner selection are judged separately, each against the index of
// the removed polygon, here 2. A selected corner loses its polygon and its index together. While a
// corner is pending no polygon goes, so both selections survive.
TEST_F(PendingCornersTest, BackspaceClearsSelectionsOnTheRemovedPolygon) {
    struct Case {
        const char* what;
        int16_t pending;
        int16_t selectedPolygon;
        int16_t vertexPolygon, vertexIndex;
        int16_t expectPolygon;
        int16_t expectVertexPolygon, expectVertexIndex;
    };
    const Case cases[] = {
        {"latest polygon selected", 0, 2, -1, -1, -1, -1, -1},
        {"earlier polygon selected", 0, 1, -1, -1, 1, -1, -1},
        {"corner of the latest polygon", 0, -1, 2, 1, -1, -1, -1},
        {"corner of an earlier polygon", 0, -1, 0, 2, -1, 0, 2},
        {"both on the latest polygon", 0, 2, 2, 0, -1, -1, -1},
        {"only a pending corner goes", 1, 2, 2, 1, 2, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        FillWithTriangles(3);
        editor.pendingCount = c.pending;
        editor.selectedPolygon = c.selectedPolygon;
        editor.selectedVertexPolygon = c.vertexPolygon;
        editor.selectedVertexIndex = c.vertexIndex;

        CancelLast();

        EXPECT_EQ(editor.selectedPolygon, c.expectPolygon);
        EXPECT_EQ(editor.selectedVertexPolygon, c.expectVertexPolygon);
        EXPECT_EQ(editor.selectedVertexIndex, c.expectVertexIndex);
    }
}

// A corner selection that outlived its polygon would point into the pending group, and the next
// cursor key could drag a newly placed corner along.
TEST_F(PendingCornersTest, CursorMoveAfterRemovingASelectedCornerLeavesPendingCornersAlone) {
    FillWithTriangles(3);
    editor.cursorPos = Vec3f{2, 1, 0};  // corner 1 of polygon 2
    Press(SelectCornerNearCursor);
    // Without a selected corner there would be nothing for the removal to clear, and the rest of
    // the test would prove nothing.
    ASSERT_EQ(editor.selectedVertexPolygon, 2);
    ASSERT_EQ(editor.selectedVertexIndex, 1);

    Press(CancelLast);  // polygon 2's group is now the pending group
    Press(PlaceCorner);
    // The two corners go to slots 8 and 9. Slot 9 is the one the selected corner occupied, so two
    // placements are needed to fill it again.
    Press(PlaceCorner);
    const ModelSnapshot placed = ModelSnapshot::Take();
    Press(CursorRight);

    EXPECT_TRUE(ModelSnapshot::Take() == placed);
    // Slot 9 still holds the cursor position from before the move to the right.
    EXPECT_TRUE(SameBits(Vec3f{coordX[9], coordY[9], coordZ[9]}, Vec3f{2, 1, 0}));
}

}  // namespace
