// Backslash, "v", "s" and "n": selecting corners and polygons.
#include <limits>
#include <vector>

#include "editor/core/commands.h"
#include "editor/core/tests/command_fixture.h"

using facetine::EditorTest;
using facetine::FillWithTriangles;
using facetine::ModelSnapshot;
using facetine::SameBits;
using facetine::SelectCornerNearCursor;
using facetine::SelectCornerNearPointer;
using facetine::SelectNextPolygon;
using facetine::SelectPolygonNearCursor;
using facetine::TestPolygon;
using facetine::WriteGroup;
using view3d::Vec3f;

namespace {

class SelectionTest : public EditorTest {
protected:
    // Overwrites groups from 0 upwards and sets the count to match; an empty list leaves an empty
    // model. Groups past the list keep what they held, so the tests call Reset before each new
    // case.
    void SetPolygons(const std::vector<TestPolygon>& polygons) {
        for (size_t i = 0; i < polygons.size(); ++i) WriteGroup(static_cast<int>(i), polygons[i]);
        polygonCount = static_cast<int16_t>(polygons.size());
    }
};

// The fourth slot holds a point no search may take for a corner.
TestPolygon Triangle(Vec3f a, Vec3f b, Vec3f c) { return TestPolygon{{a, b, c, Vec3f{99, 99, 99}}, 3, 10}; }

TestPolygon Quad(Vec3f a, Vec3f b, Vec3f c, Vec3f d) { return TestPolygon{{a, b, c, d}, 4, 10}; }

// Any ordered comparison with NaN is false, so a distance computed from it can never pass as
// smaller than the best so far.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

struct CornerCase {
    const char* what;
    std::vector<TestPolygon> polygons;
    Vec3f cursor;
    int16_t polygon, corner;  // expected selection, -1 for none
};

// The squared distances decide each row. From (9, 9, 4) corner d is 3 away, the least. From (6, 6,
// 0) both b and c are 52 away, so b wins by coming first. From (1, 9, 0) the shared corner c is 2
// away in both polygons, and polygon 0 keeps it. With a count of 7, reading on past four slots
// would find d, the next polygon's corner, and report it as polygon 0, corner 4.
TEST_F(SelectionTest, BackslashSelectsTheCornerNearestTheCursor) {
    const Vec3f a{0, 0, 0}, b{10, 0, 0}, c{0, 10, 0}, d{10, 10, 5};
    // clang-format off
    const CornerCase cases[] = {
        {"nearest corner", {Triangle(a, b, c), Triangle(b, d, c)}, {9, 9, 4}, 1, 1},
        {"equal distances keep the earlier corner", {Triangle(a, b, c)}, {6, 6, 0}, 0, 1},
        {"coincident corners keep the earlier polygon", {Triangle(a, b, c), Triangle(c, b, d)}, {1, 9, 0}, 0, 2},
        {"an unused fourth slot is no corner", {Triangle(a, b, c)}, {99, 99, 99}, 0, 1},
        {"a polygon of no corners has none", {TestPolygon{{d, d, d, d}, 0, 1}, Triangle(a, b, c)}, {10, 10, 5}, 1, 1},
        {"a count above four reaches only four slots",
         {TestPolygon{{a, b, c, a}, 7, 1}, Triangle(d, d, d)}, {10, 10, 5}, 1, 0},
        {"a NaN corner is never nearest", {Triangle(Vec3f{NaN, 0, 0}, c, b)}, {0, 0, 0}, 0, 1},
        {"only NaN corners: nothing", {Triangle(Vec3f{NaN, 0, 0}, Vec3f{0, NaN, 0}, Vec3f{0, 0, NaN})}, {0, 0, 0}, -1, -1},
        {"empty model: nothing", {}, {3, 4, 5}, -1, -1},
    };
    // clang-format on
    for (const CornerCase& t : cases) {
        SCOPED_TRACE(t.what);
        Reset();
        SetPolygons(t.polygons);
        editor.pendingCount = 1;  // a pending corner right at the cursor is no candidate
        // The pending corner takes the first slot after the last polygon. Its distance is zero, so
        // a search running one group too far would pick it over nearly every expected corner.
        coordX[4 * polygonCount] = t.cursor.x;
        coordY[4 * polygonCount] = t.cursor.y;
        coordZ[4 * polygonCount] = t.cursor.z;
        editor.cursorPos = t.cursor;
        // Taken after the pending corner is written, so the comparison at the end covers that
        // corner as well.
        const ModelSnapshot before = ModelSnapshot::Take();

        SelectCornerNearCursor();

        EXPECT_EQ(editor.selectedVertexPolygon, t.polygon);
        EXPECT_EQ(editor.selectedVertexIndex, t.corner);
        // A selection moves the cursor onto the chosen corner exactly; when nothing is found the
        // cursor stays where it was.
        const Vec3f cursor = t.polygon < 0 ? t.cursor : t.polygons[t.polygon].corner[t.corner];
        EXPECT_TRUE(SameBits(editor.cursorPos, cursor)) << editor.cursorPos;
        EXPECT_TRUE(ModelSnapshot::Take() == before);
    }
}

TEST_F(SelectionTest, CornerKeysOnASelectedCornerOnlyDeselect) {
    struct Key {
        const char* name;
        void (*run)();
    };
    // Both keys share one setup: Backslash reads the cursor position and v reads the pointer, so
    // each step sets both to favour the same corner.
    for (const Key& key : {Key{"Backslash", SelectCornerNearCursor}, Key{"v", SelectCornerNearPointer}}) {
        SCOPED_TRACE(key.name);
        Reset();
        SetPolygons({Triangle({0, 0, 0}, {30, 0, 0}, {0, 30, 0})});
        editor.cursorPos = Vec3f{28, 1, 0};
        editor.pointerX = 179;  // (30, 0, 0) is drawn at (180, 100)
        key.run();
        // These are assertions that stop the test, since the second key press means nothing unless
        // the first one selected a corner.
        ASSERT_EQ(editor.selectedVertexPolygon, 0);
        ASSERT_EQ(editor.selectedVertexIndex, 1);
        ASSERT_TRUE(SameBits(editor.cursorPos, Vec3f{30, 0, 0}));

        // Cursor and pointer now both favour corner 0. A key that searched again after deselecting
        // would therefore end with 0 instead of -1, and would move the cursor.
        editor.cursorPos = Vec3f{1, 1, 1};  // nearer another corner now
        editor.pointerX = 160;
        key.run();
        EXPECT_EQ(editor.selectedVertexPolygon, -1);
        EXPECT_EQ(editor.selectedVertexIndex, -1);
        EXPECT_TRUE(SameBits(editor.cursorPos, Vec3f{1, 1, 1}));
    }
}

struct PointerCase {
    const char* what;
    std::vector<TestPolygon> polygons;
    int16_t pointerX, pointerY;
    int16_t polygon, corner;
};

// On the screen centre is at (160, 100), right at (200, 100) and low at (160, 130). The pointer at
// (198, 101) is therefore 5 squared pixels from right, although the cursor lies next to centre. At
// (180, 100) right and centre are both 20 pixels away and the one listed first wins. The point
// pastRight falls at column 293, only 8 pixels from the pointer at 285, and loses just because it
// is outside the window. The edge points fall at column 35 and row 10, and touching the edge is
// enough to be skipped.
TEST_F(SelectionTest, VSelectsTheVisibleCornerNearestThePointer) {
    // With the eye at (0, 0, -300), the point (x, y, 0) is drawn at
    // (160 + 2x/3, 100 + 2y/3); (0, 0, z) is in front of the eye while z >= -299.
    const Vec3f centre{0, 0, 0}, right{60, 0, 0}, low{0, 45, 0};
    const Vec3f behind{0, 0, -400}, tooNear{0, 0, -299.5f}, atNear{0, 0, -299};
    const Vec3f pastRight{200, 0, 0}, onLeftEdge{-187.5f, 0, 0}, onTopEdge{0, -135, 0};
    const PointerCase cases[] = {
        {"nearest on the screen, not in the world", {Triangle(centre, right, low)}, 198, 101, 0, 1},
        {"equal pixel distances keep the earlier", {Triangle(right, centre, low)}, 180, 100, 0, 0},
        {"corners behind the eye are skipped", {Triangle(behind, tooNear, right)}, 160, 100, 0, 2},
        {"depth 1.0 is in front", {Triangle(right, atNear, low)}, 160, 100, 0, 1},
        {"corners outside the window are skipped", {Triangle(pastRight, low, low)}, 285, 100, 0, 1},
        {"corners on the window edge are skipped", {Triangle(onLeftEdge, onTopEdge, right)}, 35, 10, 0, 2},
        {"the cursor plays no part", {Triangle(right, low, centre)}, 160, 130, 0, 1},
        {"nothing visible: nothing", {Triangle(behind, pastRight, onTopEdge)}, 160, 100, -1, -1},
        {"empty model: nothing", {}, 160, 100, -1, -1},
    };
    for (const PointerCase& t : cases) {
        SCOPED_TRACE(t.what);
        Reset();
        SetPolygons(t.polygons);
        // A position close to centre, which shows whether the search wrongly uses the cursor, and
        // the value that must survive when nothing is found.
        editor.cursorPos = Vec3f{1, 2, 3};
        editor.pointerX = t.pointerX;
        editor.pointerY = t.pointerY;

        SelectCornerNearPointer();

        EXPECT_EQ(editor.selectedVertexPolygon, t.polygon);
        EXPECT_EQ(editor.selectedVertexIndex, t.corner);
        const Vec3f cursor = t.polygon < 0 ? Vec3f{1, 2, 3} : t.polygons[t.polygon].corner[t.corner];
        EXPECT_TRUE(SameBits(editor.cursorPos, cursor)) << editor.cursorPos;
    }
}

TEST_F(SelectionTest, VFollowsTheTurnedCamera) {
    // Turned by 90 degrees of yaw the eye looks along -X from (300, 0, 0): +Z now
    // points to the right of the screen, and a corner at x = 400 lies behind the eye.
    SetPolygons({Triangle({400, 0, 0}, {0, 0, 30}, {0, 0, -30})});
    camera.yaw = 90.0f;
    UpdateCameraTrig();
    PlaceEye();
    // The corner at z = 30 is drawn as far to the other side, at column 180. A turn in the wrong
    // direction would swap the two and select corner 1.
    editor.pointerX = 141;  // (0, 0, -30) is drawn at column 140
    SelectCornerNearPointer();
    EXPECT_EQ(editor.selectedVertexPolygon, 0);
    EXPECT_EQ(editor.selectedVertexIndex, 2);
}

struct PolygonCase {
    const char* what;
    std::vector<TestPolygon> polygons;
    int16_t expected;
};

// The first triangle has a corner on the cursor but its centroid is (30, 30, 0), squared distance
// 1800; the second averages to about (20.3, 0.3, 0), about 414, and wins. The triangle and the
// quad of the next row both average to (5, 5, 0), so the earlier stays. The search limit is
// exclusive: 30000 and 10000 give exactly 1.0e9 and are refused, while 30000 and 9999 give
// 999980001 and are taken. With a count of 9 the four slots average to x = 4, nearer than 5.
TEST_F(SelectionTest, SSelectsThePolygonWithTheNearestCentroid) {
    // The cursor stays at the origin.
    // clang-format off
    const PolygonCase cases[] = {
        {"centroid, not corner",
         {Triangle({0, 0, 0}, {90, 0, 0}, {0, 90, 0}), Triangle({20, 0, 0}, {21, 0, 0}, {20, 1, 0})}, 1},
        {"equal centroids keep the earlier",
         {Triangle({5, 0, 0}, {10, 5, 0}, {0, 10, 0}), Quad({0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}),
          Triangle({9, 9, 9}, {9, 9, 9}, {9, 9, 9})},
         0},
        {"no corners: NaN centroid never chosen", {TestPolygon{{}, 0, 1}, Triangle({80, 0, 0}, {80, 0, 0}, {80, 0, 0})}, 1},
        {"only a polygon without corners", {TestPolygon{{}, 0, 1}}, -1},
        {"squared distance 1.0e9 is never chosen", {Triangle({30000, 10000, 0}, {30000, 10000, 0}, {30000, 10000, 0})}, -1},
        {"just below 1.0e9 is", {Triangle({30000, 9999, 0}, {30000, 9999, 0}, {30000, 9999, 0})}, 0},
        {"a count above four averages four slots",
         {TestPolygon{{Vec3f{4, 0, 0}, Vec3f{4, 0, 0}, Vec3f{4, 0, 0}, Vec3f{4, 0, 0}}, 9, 1},
          Triangle({5, 0, 0}, {5, 0, 0}, {5, 0, 0})},
         0},
        {"empty model", {}, -1},
    };
    // clang-format on
    for (const PolygonCase& t : cases) {
        SCOPED_TRACE(t.what);
        Reset();
        SetPolygons(t.polygons);
        const ModelSnapshot before = ModelSnapshot::Take();
        SelectPolygonNearCursor();
        EXPECT_EQ(editor.selectedPolygon, t.expected);
        EXPECT_TRUE(ModelSnapshot::Take() == before);
    }
}

TEST_F(SelectionTest, SOnASelectedPolygonOnlyDeselects) {
    SetPolygons({Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), Triangle({50, 0, 0}, {51, 0, 0}, {50, 1, 0})});
    editor.selectedPolygon = 1;
    // Polygon 0 is the nearest, yet this press only clears the selection; the search runs on the
    // next press, when nothing is selected.
    SelectPolygonNearCursor();
    EXPECT_EQ(editor.selectedPolygon, -1);
    SelectPolygonNearCursor();
    EXPECT_EQ(editor.selectedPolygon, 0);
}

TEST_F(SelectionTest, NStepsThroughThePolygonsAndPastTheLastToNone) {
    struct Case {
        int polygons;
        int16_t before, after;
    };
    // The step is one up from the current index, and reaching the polygon count gives -1. From -1
    // it starts at 0; with three polygons 2 leads to 3 and so to none, and in an empty model 0 is
    // already the count.
    const Case cases[] = {{3, -1, 0}, {3, 0, 1}, {3, 1, 2}, {3, 2, -1}, {1, 0, -1}, {0, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.polygons << " polygons, from " << c.before);
        Reset();
        FillWithTriangles(c.polygons);
        editor.selectedPolygon = c.before;
        SelectNextPolygon();
        EXPECT_EQ(editor.selectedPolygon, c.after);
    }
}

}  // namespace
