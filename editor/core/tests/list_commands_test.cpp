// "p", "b", "h" and "t": reordering, translating and splitting the polygon list.
#include <vector>

#include "editor/core/commands.h"
#include "editor/core/tests/command_fixture.h"

using facetine::EditorTest;
using facetine::FillWithTriangles;
using facetine::ModelSnapshot;
using facetine::MoveSelectedFirst;
using facetine::MoveSelectedLast;
using facetine::NumberedTriangle;
using facetine::ReadGroup;
using facetine::SetModel;
using facetine::SplitQuads;
using facetine::TestPolygon;
using facetine::WarpModel;
using facetine::WriteGroup;
using model::MODEL_GROUPS;
using view3d::Vec3f;

namespace {

// Runs the reordering, translating and splitting commands on the global model arrays and checks
// the result group by group or as a whole snapshot. A group is four corner slots, and the group
// right after the last polygon holds the pending corners, so a command that shifts groups must
// either leave that one alone or carry it along. Each test writes its groups, polygonCount and
// editor fields first, saves what it needs from them, and only then calls the command, because the
// old contents are gone afterwards. Table-driven tests call Reset() for each case so that nothing
// leaks from the one before.
class ListCommandsTest : public EditorTest {
protected:
    // Four polygons that differ in every slot, count and colour, and two pending
    // corners after them.
    std::vector<TestPolygon> four = {
        {{Vec3f{1, 2, 3}, Vec3f{4, 5, 6}, Vec3f{7, 8, 9}, Vec3f{-1, -1, -1}}, 3, 11},
        {{Vec3f{10, 0, 0}, Vec3f{11, 0, 0}, Vec3f{11, 1, 0}, Vec3f{10, 1, 0}}, 4, 22},
        {{Vec3f{0, 20, 0}, Vec3f{0, 21, 0}, Vec3f{0, 21, 1}, Vec3f{-2, -2, -2}}, 3, 33},
        {{Vec3f{0, 0, 30}, Vec3f{1, 0, 30}, Vec3f{1, 1, 30}, Vec3f{0, 1, 30}}, 4, 44},
    };

    // Polygon i starts at slot 4 * i, so slots 16 and 17 are the first two of group 4, directly
    // behind polygon 3. They count as pending corners only while polygonCount is 4.
    void SetFour() {
        for (int i = 0; i < 4; ++i) WriteGroup(i, four[i]);
        polygonCount = 4;
        editor.pendingCount = 2;
        coordX[16] = 70, coordY[16] = 71, coordZ[16] = 72;
        coordX[17] = 73, coordY[17] = 74, coordZ[17] = 75;
    }
};

// A move is a rotation: the selected polygon goes to one end, the polygons it passes shift by one
// place, and the selection follows it. With "p" on polygon 1, polygons 2 and 3 drop to places 1
// and 2, and polygon 1 lands at place 3. Without a selection only the selection changes.
TEST_F(ListCommandsTest, PAndBMoveTheSelectedPolygonAndKeepPendingCornersInPlace) {
    struct Case {
        const char* what;
        void (*command)();
        int16_t selected;
        std::vector<int> order;  // which original polygon ends at each place
        int16_t selectedAfter;
    };
    const Case cases[] = {
        {"p on polygon 1", MoveSelectedLast, 1, {0, 2, 3, 1}, 3},
        {"p on polygon 0", MoveSelectedLast, 0, {1, 2, 3, 0}, 3},
        {"p on the last polygon moves nothing", MoveSelectedLast, 3, {0, 1, 2, 3}, 3},
        {"p without a selection selects the last", MoveSelectedLast, -1, {0, 1, 2, 3}, 3},
        {"b on polygon 2", MoveSelectedFirst, 2, {2, 0, 1, 3}, 0},
        {"b on the last polygon", MoveSelectedFirst, 3, {3, 0, 1, 2}, 0},
        {"b on polygon 0 moves nothing", MoveSelectedFirst, 0, {0, 1, 2, 3}, 0},
        {"b without a selection selects the first", MoveSelectedFirst, -1, {0, 1, 2, 3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        SetFour();
        editor.selectedPolygon = c.selected;
        const ModelSnapshot before = ModelSnapshot::Take();

        c.command();

        for (int i = 0; i < 4; ++i) EXPECT_EQ(ReadGroup(i), four[c.order[i]]) << "place " << i;
        // The pending group (its corners, count and colour) and everything after it
        // is left exactly as it was.
        for (int i = 0; i < 4; ++i) WriteGroup(i, four[i]);
        // The originals have just been written back over groups 0 to 3, which undoes the
        // reordering, so a difference that remains lies outside those four groups or in the
        // polygon count.
        EXPECT_TRUE(ModelSnapshot::Take() == before);
        EXPECT_EQ(editor.pendingCount, 2);
        EXPECT_EQ(editor.selectedPolygon, c.selectedAfter);
    }
}

// With no polygons the pending group is group 0. A command that took index 0 for a polygon would
// select it or disturb the three waiting corners.
TEST_F(ListCommandsTest, PAndBOnAnEmptyModelSelectNothing) {
    for (void (*command)() : {MoveSelectedLast, MoveSelectedFirst}) {
        Reset();
        editor.pendingCount = 3;
        const ModelSnapshot before = ModelSnapshot::Take();
        command();
        EXPECT_EQ(editor.selectedPolygon, -1);
        EXPECT_TRUE(ModelSnapshot::Take() == before);
    }
}

// In a full model the pending corners sit in group 1000, the one place a move might be tempted to
// use as scratch space. The group is therefore saved before the move and compared after it.
TEST_F(ListCommandsTest, PAndBWithAThousandPolygonsStayInsideTheStorage) {
    struct Case {
        const char* what;
        void (*command)();
        int16_t selected;
        int firstOriginal, lastOriginal;  // original polygons at places 0 and 999
        int16_t selectedAfter;
    };
    const Case cases[] = {
        {"p on polygon 0", MoveSelectedLast, 0, 1, 0, 999},
        {"b on polygon 999", MoveSelectedFirst, 999, 999, 998, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        FillWithTriangles(1000);
        editor.pendingCount = 2;  // corners waiting in the spare group
        editor.selectedPolygon = c.selected;
        const TestPolygon spare = ReadGroup(1000);

        c.command();

        EXPECT_EQ(ReadGroup(0), NumberedTriangle(c.firstOriginal));
        EXPECT_EQ(ReadGroup(999), NumberedTriangle(c.lastOriginal));
        // Place 500 samples the shift in the middle of the list. Moving polygon 0 to the end pulls
        // the rest down one place, so 501 arrives here; moving polygon 999 to the front pushes
        // them up, so 499 does.
        EXPECT_EQ(ReadGroup(500), NumberedTriangle(c.command == MoveSelectedLast ? 501 : 499));
        EXPECT_EQ(ReadGroup(1000), spare);
        EXPECT_EQ(polygonCount, 1000);
        EXPECT_EQ(editor.selectedPolygon, c.selectedAfter);
    }
}

TEST_F(ListCommandsTest, HTranslatesEveryCornerInUseByTheCursor) {
    for (const Vec3f cursor : {Vec3f{5, -10, 2.5f}, Vec3f{0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "cursor " << cursor);
        Reset();
        SetFour();
        // Polygons with no corners and with a count beyond the group's four slots.
        WriteGroup(4, TestPolygon{{Vec3f{1, 1, 1}, Vec3f{2, 2, 2}, Vec3f{3, 3, 3}, Vec3f{4, 4, 4}}, 0, 1});
        // Used directly as a loop bound, a count of 9 would run from slot 20 to slot 28, past this
        // group's last slot 23 and into groups 6 and 7. The snapshot comparison would show that.
        WriteGroup(5, TestPolygon{{Vec3f{1, 1, 1}, Vec3f{2, 2, 2}, Vec3f{3, 3, 3}, Vec3f{4, 4, 4}}, 9, 1});
        // Groups 4 and 5 are now polygons, and the pending group becomes group 6. Nothing is added
        // to it in the expected snapshot, so pending corners must not be translated.
        polygonCount = 6;
        editor.cursorPos = cursor;
        // An origin that differs from both cursors makes a translation by the wrong point visible.
        editor.cameraOrigin = Vec3f{7, 7, 7};
        ModelSnapshot expected = ModelSnapshot::Take();
        const EditorState state = editor;
        // Corners to move per polygon: the stored count, capped at four. Counts 3, 4, 3, 4, 0 and
        // 9 give 3, 4, 3, 4, 0 and 4; a triangle's fourth slot keeps its value.
        const int used[] = {3, 4, 3, 4, 0, 4};
        for (int i = 0; i < 6; ++i) {
            for (int k = 0; k < used[i]; ++k) {
                expected.x[4 * i + k] += cursor.x;
                expected.y[4 * i + k] += cursor.y;
                expected.z[4 * i + k] += cursor.z;
            }
        }

        WarpModel();

        EXPECT_TRUE(ModelSnapshot::Take() == expected);
        // The cursor itself stays put, so a second call would translate by the same amount again.
        EXPECT_TRUE(editor == state);
    }
}

// A quad keeps its place as the triangle of corners 0, 1, 2, and a triangle of corners 2, 3, 0 is
// inserted right after it with the same colour. When each polygon is a quad, polygon i ends up at
// places 2i and 2i + 1, and the pending group moves from 3 to 6.
TEST_F(ListCommandsTest, TSplitsEveryQuadIntoTwoTrianglesInListOrder) {
    const Vec3f a0{0, 0, 0}, a1{1, 0, 0}, a2{1, 1, 0}, a3{0, 1, 0};
    const Vec3f b0{0, 0, 5}, b1{2, 0, 5}, b2{2, 2, 5}, b3{0, 2, 5};
    const Vec3f c0{9, 0, 0}, c1{9, 3, 0}, c2{9, 3, 3}, c3{9, 0, 3};
    WriteGroup(0, TestPolygon{{a0, a1, a2, a3}, 4, 5});
    WriteGroup(1, TestPolygon{{b0, b1, b2, b3}, 4, 6});
    WriteGroup(2, TestPolygon{{c0, c1, c2, c3}, 4, 7});
    polygonCount = 3;
    editor.pendingCount = 1;
    coordX[12] = 42, coordY[12] = 43, coordZ[12] = 44;
    editor.selectedPolygon = 1;
    editor.selectedVertexPolygon = 2;
    editor.selectedVertexIndex = 3;
    // Saved before the split, because group 3 is needed for the second half of the second quad.
    const TestPolygon pending = ReadGroup(3);
    const ModelSnapshot before = ModelSnapshot::Take();

    SplitQuads();

    // Each second triangle keeps in its unused slot what its group held before the
    // split: the next quad's fourth corner, or the pending group's last slot.
    const TestPolygon expected[] = {
        {{a0, a1, a2, a3}, 3, 5}, {{a2, a3, a0, b3}, 3, 5}, {{b0, b1, b2, b3}, 3, 6},
        {{b2, b3, b0, c3}, 3, 6}, {{c0, c1, c2, c3}, 3, 7}, {{c2, c3, c0, pending.corner[3]}, 3, 7},
    };
    ASSERT_EQ(polygonCount, 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(ReadGroup(i), expected[i]) << "polygon " << i;
    EXPECT_EQ(ReadGroup(6), pending);  // the pending corner moved along with its group
    // Groups past the moved pending group are compared at their old index, so the shift must end
    // with group 6.
    for (int g = 7; g < MODEL_GROUPS; ++g) ASSERT_EQ(ReadGroup(g), before.Group(g)) << "group " << g;
    // Selections keep their indices.
    EXPECT_EQ(editor.selectedPolygon, 1);
    // Because indices stay, they name other polygons than before: 1 was the second quad and is now
    // the second half of the first, and 2 is now the first half of the second quad.
    EXPECT_EQ(editor.selectedVertexPolygon, 2);
    EXPECT_EQ(editor.selectedVertexIndex, 3);
    EXPECT_EQ(editor.pendingCount, 1);
}

// Only a count of exactly 4 is split. A count of 5 also has four filled slots, yet that polygon is
// merely shifted from place 2 to place 3 to make room.
TEST_F(ListCommandsTest, TLeavesTrianglesAndOddCountsAlone) {
    const Vec3f q0{0, 0, 0}, q1{4, 0, 0}, q2{4, 4, 0}, q3{0, 4, 0};
    const TestPolygon triangle = {{Vec3f{1, 1, 1}, Vec3f{2, 1, 1}, Vec3f{2, 2, 1}, Vec3f{8, 8, 8}}, 3, 9};
    const TestPolygon odd = {{Vec3f{3, 3, 3}, Vec3f{3, 3, 3}, Vec3f{3, 3, 3}, Vec3f{3, 3, 3}}, 5, 12};
    SetModel({triangle, TestPolygon{{q0, q1, q2, q3}, 4, 60}, odd});
    SplitQuads();
    ASSERT_EQ(polygonCount, 4);
    EXPECT_EQ(ReadGroup(0), triangle);
    EXPECT_EQ(ReadGroup(1), (TestPolygon{{q0, q1, q2, q3}, 3, 60}));
    // Place 2 held the odd polygon before the split, which is why its fourth corner remains in the
    // unused slot.
    EXPECT_EQ(ReadGroup(2), (TestPolygon{{q2, q3, q0, odd.corner[3]}, 3, 60}));
    EXPECT_EQ(ReadGroup(3), odd);
}

// Splitting goes through the list from the front and ends when the model holds 1000 polygons;
// quads after that point stay quads. The number of splits is the smaller of the quad count and the
// free places, so 998 polygons with three quads allow two.
TEST_F(ListCommandsTest, TStopsSplittingAtAThousandPolygons) {
    const TestPolygon quad = {{Vec3f{0, 0, 0}, Vec3f{1, 0, 0}, Vec3f{1, 1, 0}, Vec3f{0, 1, 0}}, 4, 20};
    struct Case {
        const char* what;
        int polygons;
        std::vector<int> quads;  // places of the quads before the split
        int splits;
    };
    const Case cases[] = {
        {"full model: nothing changes", 1000, {0, 500, 999}, 0},
        {"999 polygons: one split, the pending group moves into the spare group", 999, {998}, 1},
        {"998 polygons: two splits, the third quad stays", 998, {0, 500, 997}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        FillWithTriangles(c.polygons);
        for (int q : c.quads) WriteGroup(q, quad);
        editor.pendingCount = 2;
        const TestPolygon pending = ReadGroup(c.polygons);
        const TestPolygon lastBefore = ReadGroup(c.polygons - 1);
        const ModelSnapshot before = ModelSnapshot::Take();

        SplitQuads();

        EXPECT_EQ(polygonCount, c.polygons + c.splits);
        if (c.splits == 0) {
            EXPECT_TRUE(ModelSnapshot::Take() == before);
            // The snapshot has already compared the whole model, so the checks below would add
            // nothing.
            continue;
        }
        EXPECT_EQ(ReadGroup(1000), pending);
        // With one split, the quad at place 998 puts its second half at 999, where the pending
        // group was, and so inherits that group's fourth corner. With two splits, the quad at
        // place 997 is pushed up twice and arrives at 999 unsplit.
        EXPECT_EQ(ReadGroup(999),
                  c.splits == 1
                      ? (TestPolygon{{quad.corner[2], quad.corner[3], quad.corner[0], pending.corner[3]}, 3, 20})
                      : lastBefore);
        int quadsLeft = 0;
        for (int i = 0; i < polygonCount; ++i) quadsLeft += vertexCount[i] == 4;
        EXPECT_EQ(quadsLeft, static_cast<int>(c.quads.size()) - c.splits);
    }
}

}  // namespace
