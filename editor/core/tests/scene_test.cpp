/*
 * Checks scene drawing by comparing it pixel by pixel with a second frame built from single
 * DrawPolygon calls. The global FrameBuffer pointer decides which frame is painted: the fixture
 * aims it at frame, and the expect helpers switch it to expected for one call and back again. A
 * test fills the model and editor globals, draws, then adds the expected shapes in the order the
 * scene should layer them, since later shapes overwrite earlier ones. The helpers clear neither
 * frame, so a test that draws several cases has to clear both itself.
 */
#include "editor/core/scene.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <sstream>
#include <vector>

#include "display/display.h"
#include "editor/core/cursor_figure.h"
#include "editor/core/editor_state.h"
#include "model/model.h"
#include "view3d/camera.h"
#include "view3d/polygon.h"

using display::FRAME_BYTES;
using display::SCREEN_WIDTH;
using facetine::CursorFigureColour;
using facetine::DrawScene;
using facetine::PendingMarkerColour;
using facetine::SelectedCornerColour;
using model::ClearModel;
using view3d::Vec3f;

namespace {

using Frame = std::array<uint8_t, FRAME_BYTES>;

struct ScreenCorner {
    float x, y;
};

// The two unused strings are the expression texts that EXPECT_PRED_FORMAT2 passes first. The count
// goes up only at a differing pixel, and the first ten of them are listed by column and row, so a
// wholly wrong frame still gives a short message with the full total.
testing::AssertionResult FramesEqual(const char*, const char*, const Frame& expected, const Frame& actual) {
    int differ = 0;
    std::ostringstream first;
    for (int i = 0; i < FRAME_BYTES; ++i)
        if (expected[i] != actual[i] && differ++ < 10)
            first << "(" << i % SCREEN_WIDTH << ", " << i / SCREEN_WIDTH << ") expected " << int(expected[i]) << " got "
                  << int(actual[i]) << "\n";
    if (differ == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << first.str() << differ << " pixels differ";
}

// The editor as at start-up with an empty model, the eye placed for the frame
// (origin 0, distance 300, angles 0). At depth 200 (world Z = -100) one world unit
// is one pixel, so screen (x, y) is world (x - 160, y - 100, -100).
class SceneTest : public testing::Test {
protected:
    Frame frame{};
    Frame expected{};

    void SetUp() override {
        // GoogleTest builds a new fixture object for each test, so the global pointer must be
        // aimed again at this object's array before anything draws.
        FrameBuffer = frame.data();
        InitRowOffsets();
        ClearModel();
        editor = EditorState{};
        camera = Camera{};
        InitCameraConstants();
        // Set after InitCameraConstants so that this value stands whatever that call wrote. The
        // editor was reset above, because the next line reads its cameraDistance.
        camera.nearDistance = 1.0f;
        MoveCameraAlongView(-editor.cameraDistance);
    }

    // These hold only for z = -100. At the world origin the depth is 300, and one unit covers only
    // two thirds of a pixel.
    static float WorldX(float x) { return x - 160.0f; }
    static float WorldY(float y) { return y - 100.0f; }

    // Writes the corners to the group at SLOTS_PER_POLYGON * polygonCount and then counts the
    // polygon, so calls fill the list in order. Pass at most four corners: a fifth would land in
    // the next polygon's group.
    void AddPolygon(std::initializer_list<ScreenCorner> corners, uint8_t fill) {
        const int first = SLOTS_PER_POLYGON * polygonCount;
        int k = 0;
        for (const ScreenCorner& c : corners) {
            coordX[first + k] = WorldX(c.x);
            coordY[first + k] = WorldY(c.y);
            coordZ[first + k] = -100.0f;
            ++k;
        }
        vertexCount[polygonCount] = static_cast<uint8_t>(k);
        colour[polygonCount] = fill;
        ++polygonCount;
    }

    void SetSlot(int slot, ScreenCorner c) {
        coordX[slot] = WorldX(c.x);
        coordY[slot] = WorldY(c.y);
        coordZ[slot] = -100.0f;
    }

    // Draws into the expected frame what one DrawPolygon call with these world
    // corners gives.
    void Expect(const std::vector<float>& xs, const std::vector<float>& ys, const std::vector<float>& zs,
                uint8_t fill) {
        // DrawPolygon paints wherever FrameBuffer points. It must point back at frame before
        // returning, or the next DrawScene would paint into the expected picture.
        FrameBuffer = expected.data();
        DrawPolygon(xs.data(), ys.data(), zs.data(), static_cast<uint16_t>(xs.size()), fill);
        FrameBuffer = frame.data();
    }
    void ExpectScreen(std::initializer_list<ScreenCorner> corners, uint8_t fill) {
        std::vector<float> xs, ys, zs;
        for (const ScreenCorner& c : corners) {
            xs.push_back(WorldX(c.x));
            ys.push_back(WorldY(c.y));
            zs.push_back(-100.0f);
        }
        Expect(xs, ys, zs, fill);
    }
    // The diamond marker around screen point (x, y) at depth 200: corners above,
    // left, below and right of it.
    void ExpectMarker(ScreenCorner c, float h, uint8_t fill) {
        ExpectScreen({{c.x, c.y - h}, {c.x - h, c.y}, {c.x, c.y + h}, {c.x + h, c.y}}, fill);
    }
    // Takes world coordinates because the three corners lie at different depths, so each has its
    // own scale on the screen and the pixel helpers do not fit.
    void ExpectCursorFigure(Vec3f c, uint8_t fill) {
        Expect({c.x, c.x + 10.0f, c.x + 4.0f}, {c.y, c.y + 8.0f, c.y + 14.0f}, {c.z, c.z - 10.0f, c.z - 4.0f}, fill);
    }
};

#define EXPECT_FRAME_EQ(expected, actual) EXPECT_PRED_FORMAT2(FramesEqual, expected, actual)

TEST_F(SceneTest, EmptyModelShowsOnlyTheCursorFigure) {
    DrawScene(0);
    // At the origin, in the red shade of the default green cursor colour 32.
    ExpectCursorFigure({0, 0, 0}, 96);
    EXPECT_FRAME_EQ(expected, frame);
    // Two blank frames would compare equal too, so this proves that the figure was really painted.
    int painted = 0;
    for (uint8_t p : frame) painted += p == 96;
    EXPECT_GT(painted, 20);
    EXPECT_EQ(frame[100 * SCREEN_WIDTH + 160], 96);  // its first corner is the cursor
}

TEST_F(SceneTest, PolygonsInListOrderThenMarkersThenCursor) {
    // Overlapping shapes, so that every later layer covers part of the ones below.
    AddPolygon({{60, 40}, {200, 40}, {200, 150}, {60, 150}}, 10);
    AddPolygon({{100, 60}, {240, 80}, {120, 170}}, 20);
    AddPolygon({{150, 30}, {170, 30}, {170, 180}}, 30);
    // Polygon 1 is expected in 254 below instead of its own colour 20, while its place in the
    // drawing order stays the same.
    editor.selectedPolygon = 1;
    // Two corners waiting in the pending group, right after the last polygon.
    editor.pendingCount = 2;
    // Three polygons of four slots each take slots 0 to 11, so the pending group starts at slot
    // 12.
    SetSlot(12, {165, 100});
    SetSlot(13, {120, 120});
    // The selected corner is corner 2 of polygon 0 (200, 150).
    editor.selectedVertexPolygon = 0;
    editor.selectedVertexIndex = 2;
    editor.cursorPos = {WorldX(164), WorldY(98), -100.0f};

    DrawScene(0);
    ExpectScreen({{60, 40}, {200, 40}, {200, 150}, {60, 150}}, 10);
    ExpectScreen({{100, 60}, {240, 80}, {120, 170}}, 254);
    ExpectScreen({{150, 30}, {170, 30}, {170, 180}}, 30);
    ExpectMarker({165, 100}, 1.0f, 193);
    ExpectMarker({120, 120}, 1.0f, 193);
    ExpectMarker({200, 150}, 3.0f, 254);
    ExpectCursorFigure(editor.cursorPos, 96);
    EXPECT_FRAME_EQ(expected, frame);
}

TEST_F(SceneTest, MarkerColoursCycleWithTheTicks) {
    struct Case {
        uint32_t ticks;
        uint8_t pending, selected;
    };
    // Both colours repeat every four ticks: 193 - 16 * (ticks % 4) for pending corners and 254 - 8
    // * (ticks % 4) for the selected one. Tick 18 leaves 2, which gives 161 and 238; the largest
    // 32-bit count leaves 3, which gives 145 and 230.
    const Case cases[] = {
        {0, 193, 254}, {1, 177, 246}, {2, 161, 238},  {3, 145, 230},
        {4, 193, 254}, {7, 145, 230}, {18, 161, 238}, {4294967295u, 145, 230},
    };
    AddPolygon({{60, 40}, {100, 40}, {100, 80}, {60, 80}}, 10);
    editor.pendingCount = 1;
    SetSlot(4, {200, 150});
    editor.selectedVertexPolygon = 0;
    editor.selectedVertexIndex = 1;
    editor.cursorPos = {WorldX(250), WorldY(30), -100.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ticks " << c.ticks);
        EXPECT_EQ(PendingMarkerColour(c.ticks), c.pending);
        EXPECT_EQ(SelectedCornerColour(c.ticks), c.selected);
        // Without this, pixels left by the previous case would stay in either frame and blur what
        // this case proves.
        frame.fill(0);
        expected.fill(0);
        DrawScene(c.ticks);
        ExpectScreen({{60, 40}, {100, 40}, {100, 80}, {60, 80}}, 10);
        ExpectMarker({200, 150}, 1.0f, c.pending);
        ExpectMarker({100, 40}, 3.0f, c.selected);
        ExpectCursorFigure(editor.cursorPos, 96);
        EXPECT_FRAME_EQ(expected, frame);
    }
}

TEST_F(SceneTest, CursorFigureColourFollowsTheMode) {
    struct Case {
        int16_t cursorColour, mode;
        uint8_t figure;
    };
    // Mode 0 adds 64 and keeps the low byte: 32 gives 96, 191 gives 255, and 200 gives 264, which
    // wraps to 8. Mode 1 takes the low byte as it is, so 0x1C5 gives 0xC5.
    const Case cases[] = {
        {32, 0, 96}, {32, 1, 32}, {200, 0, 8}, {200, 1, 200}, {0, 0, 64}, {191, 0, 255}, {0x1C5, 1, 0xC5},
    };
    editor.cursorPos = {-20.0f, 10.0f, -50.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "colour " << c.cursorColour << " mode " << c.mode);
        editor.cursorColour = c.cursorColour;
        editor.cursorColourMode = c.mode;
        EXPECT_EQ(CursorFigureColour(), c.figure);
        frame.fill(0);
        expected.fill(0);
        DrawCursorFigure();
        ExpectCursorFigure(editor.cursorPos, c.figure);
        EXPECT_FRAME_EQ(expected, frame);
    }
}

TEST_F(SceneTest, FullModelDrawsItsPendingCornersFromTheSpareGroup) {
    // 1000 polygons of an unusable count (drawn as nothing), one real one last, and a
    // pending corner in the group after it.
    for (int i = 0; i < MAX_POLYGONS; ++i) {
        vertexCount[i] = 5;
        colour[i] = 1;
        // Depth 200 puts these groups in front of the eye, so lying behind it cannot be why they
        // stay undrawn.
        for (int k = 0; k < SLOTS_PER_POLYGON; ++k) coordZ[4 * i + k] = -100.0f;
    }
    polygonCount = MAX_POLYGONS;
    const int last = MAX_POLYGONS - 1;
    vertexCount[last] = 3;
    colour[last] = 40;
    SetSlot(4 * last, {100, 50});
    SetSlot(4 * last + 1, {140, 50});
    SetSlot(4 * last + 2, {100, 90});
    editor.pendingCount = 1;
    // This slot is one group past the last polygon, so the coordinate arrays need room for
    // MAX_POLYGONS + 1 groups.
    SetSlot(4 * MAX_POLYGONS, {200, 120});
    editor.cursorPos = {WorldX(60), WorldY(160), -100.0f};

    // Tick 2 makes the pending colour 193 - 32 = 161.
    DrawScene(2);
    ExpectScreen({{100, 50}, {140, 50}, {100, 90}}, 40);
    ExpectMarker({200, 120}, 1.0f, 161);
    ExpectCursorFigure(editor.cursorPos, 96);
    EXPECT_FRAME_EQ(expected, frame);
}

}  // namespace
