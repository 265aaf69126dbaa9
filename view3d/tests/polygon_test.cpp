#include "view3d/polygon.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "frame_fixture.h"
#include "view3d/line.h"

using display::SCREEN_HEIGHT;
using display::SCREEN_WIDTH;

namespace {

struct ScreenCorner {
    float x, y;
};

class DrawPolygonTest : public FrameTest {
protected:
    // Draws a polygon given by the screen points its corners project to: at depth
    // 200 one world unit is one pixel, so corner (x, y) sits at world
    // (x - 160, y - 100, -100).
    void DrawScreen(std::initializer_list<ScreenCorner> corners, uint8_t colour) {
        std::vector<float> xs, ys, zs;
        for (const ScreenCorner& c : corners) {
            xs.push_back(c.x - 160.0f);
            ys.push_back(c.y - 100.0f);
            zs.push_back(-100.0f);
        }
        DrawPolygon(xs.data(), ys.data(), zs.data(), static_cast<uint16_t>(xs.size()), colour);
    }

    // What a convex polygon with these screen corners looks like: its outline
    // (marked by DrawLine, edge by edge) and, on every row, everything between the
    // leftmost and the rightmost outline pixel, painted in the colour.
    void ExpectConvex(const std::vector<Pixel>& corners, uint8_t colour) {
        Frame outline{};
        uint8_t* const saved = FrameBuffer;
        FrameBuffer = outline.data();
        for (size_t k = 0; k < corners.size(); ++k) {
            const Pixel& to = corners[(k + 1) % corners.size()];
            DrawLine(corners[k].x, corners[k].y, to.x, to.y);
        }
        FrameBuffer = saved;
        for (int y = 0; y < SCREEN_HEIGHT; ++y) {
            int first = -1, last = -1;
            for (int x = 0; x < SCREEN_WIDTH; ++x)
                if (At(outline, x, y) == 255) {
                    if (first < 0) first = x;
                    last = x;
                }
            if (first >= 0) SetRow(expected, y, first, last, colour);
        }
    }

    static bool OutsideWindow(int x, int y) { return x < 35 || x > 285 || y < 10 || y > 190; }

    int PixelsOutsideWindow(uint8_t background) const {
        int n = 0;
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x)
                if (OutsideWindow(x, y) && At(frame, x, y) != background) ++n;
        return n;
    }
};

TEST_F(DrawPolygonTest, OnlyThreeOrFourCornersAreDrawn) {
    const float xs[] = {-60, -10, 110, 60, 10, -110};
    const float ys[] = {-40, -80, 0, 40, 80, 0};
    const float zs[] = {-100, -100, -100, -100, -100, -100};
    for (uint16_t count : {0, 1, 2, 5, 6, 1000}) {
        DrawPolygon(xs, ys, zs, count, 7);
        EXPECT_FRAME_EQ(expected, frame) << "count " << count;
    }
}

TEST_F(DrawPolygonTest, TriangleLeavesItsRightHandCornerUntouched) {
    // Seen from the start-up camera, world (X, Y, 0) lands at (160 + X * 2/3, 100 + Y * 2/3).
    const float xs[] = {0, 30, 0}, ys[] = {0, 0, 30}, zs[] = {0, 0, 0};
    DrawPolygon(xs, ys, zs, 3, 40);
    for (int k = 0; k <= 19; ++k) SetRow(expected, 100 + k, 160, 179 - k, 40);
    At(expected, 160, 120) = 40;
    EXPECT_EQ(Count(expected, 40), 211);
    EXPECT_FRAME_EQ(expected, frame);
    EXPECT_EQ(At(frame, 180, 100), 0);
}

struct ShapeCase {
    const char* name;
    std::vector<ScreenCorner> corners;
    int top, bottom, left, right;  // the filled rectangle
};

TEST_F(DrawPolygonTest, AxisAlignedShapesFillTheirWholeBox) {
    const ShapeCase cases[] = {
        // The vertical edges supply the right column and the bottom row is reached.
        {"square", {{100, 60}, {110, 60}, {110, 70}, {100, 70}}, 60, 70, 100, 110},
        {"square drawn the other way round", {{100, 70}, {110, 70}, {110, 60}, {100, 60}}, 60, 70, 100, 110},
        // All corners round to one pixel: that pixel, no outline.
        {"one pixel", {{150.2f, 80.1f}, {150.4f, 80.3f}, {149.8f, 79.9f}}, 80, 80, 150, 150},
        // One row: from the leftmost to the rightmost corner, both included.
        {"one row", {{100, 50}, {120, 50.3f}, {110, 49.6f}, {105, 50}}, 50, 50, 100, 120},
        // Crosses the top edge: clipped down to (150, 10) three times, but the row
        // is painted as wide as the box before clipping.
        {"top-edge triangle", {{100, 5}, {200, 5}, {150, 10}}, 10, 10, 100, 200},
        // A sliver lying on the window's left and right edges.
        {"window-wide row", {{35, 150}, {285, 150}, {200, 150}}, 150, 150, 35, 285},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        frame.fill(0);
        expected.fill(0);
        std::vector<float> xs, ys, zs;
        for (const ScreenCorner& p : c.corners) {
            xs.push_back(p.x - 160.0f);
            ys.push_back(p.y - 100.0f);
            zs.push_back(-100.0f);
        }
        DrawPolygon(xs.data(), ys.data(), zs.data(), static_cast<uint16_t>(xs.size()), 99);
        for (int y = c.top; y <= c.bottom; ++y) SetRow(expected, y, c.left, c.right, 99);
        EXPECT_FRAME_EQ(expected, frame);
    }
    // The sizes named for these shapes.
    frame.fill(0);
    DrawScreen({{100, 60}, {110, 60}, {110, 70}, {100, 70}}, 99);
    EXPECT_EQ(Count(frame, 99), 121);
    frame.fill(0);
    DrawScreen({{100, 5}, {200, 5}, {150, 10}}, 99);
    EXPECT_EQ(Count(frame, 99), 101);
}

TEST_F(DrawPolygonTest, ConcaveNotchFillsOnlyTheFirstTwoRuns) {
    DrawScreen({{100, 50}, {150, 120}, {200, 50}, {150, 150}}, 20);
    // Row 100 crosses four outline runs, at 125, 135, 164 and 174: the left wing is
    // filled, the right wing keeps its outline and nothing between.
    Frame row100{};
    SetRow(row100, 100, 125, 135, 20);
    Set(row100, {{164, 100}, {174, 100}}, 255);
    for (int x = 0; x < SCREEN_WIDTH; ++x) EXPECT_EQ(At(frame, x, 100), At(row100, x, 100)) << "column " << x;
    // Once the two sides of each wing have parted (rows 51 to 57 still have them
    // touching, and are painted across), the right wing (right of column 150) holds
    // only outline down to the notch (at row 119 its sides touch again); from row
    // 121 down each row is one painted interval.
    for (int y = 60; y <= 118; ++y) {
        int wingOutline = 0;
        for (int x = 151; x < SCREEN_WIDTH; ++x) {
            EXPECT_TRUE(At(frame, x, y) == 0 || At(frame, x, y) == 255) << x << ", " << y;
            wingOutline += At(frame, x, y) == 255;
        }
        EXPECT_GE(wingOutline, 2) << "row " << y;
    }
    for (int y = 121; y <= 150; ++y) {
        int first = -1, last = -1, painted = 0;
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            EXPECT_NE(At(frame, x, y), 255) << x << ", " << y;
            if (At(frame, x, y) == 20) {
                if (first < 0) first = x;
                last = x;
                ++painted;
            }
        }
        EXPECT_EQ(painted, last - first + 1) << "row " << y;
    }
    EXPECT_EQ(At(frame, 150, 150), 20);
}

TEST_F(DrawPolygonTest, SelfCrossingPolygonLeavesItsRightTriangleAsOutline) {
    DrawScreen({{100, 50}, {200, 150}, {200, 50}, {100, 150}}, 20);
    // Row 75 crosses the left side at 100, the diagonals at 125 and 174, the right
    // side at 200; row 125 the diagonals the other way round.
    Frame rows{};
    SetRow(rows, 75, 100, 125, 20);
    Set(rows, {{174, 75}, {200, 75}}, 255);
    SetRow(rows, 125, 100, 124, 20);
    Set(rows, {{175, 125}, {200, 125}}, 255);
    for (int y : {75, 125})
        for (int x = 0; x < SCREEN_WIDTH; ++x) EXPECT_EQ(At(frame, x, y), At(rows, x, y)) << x << ", " << y;
    // Nothing right of the crossing point is painted, except on the rows near the
    // corners, where each side still touches its diagonal and the row has two runs.
    for (int y = 55; y <= 145; ++y)
        for (int x = 151; x <= 200; ++x) EXPECT_NE(At(frame, x, y), 20) << x << ", " << y;
}

TEST_F(DrawPolygonTest, NearPlaneClipping) {
    // Every corner closer than the near distance (depth 0.999 or behind): nothing.
    {
        const float xs[] = {0, 10, 0}, ys[] = {0, 0, 10}, zs[] = {-299.001f, -299.001f, -400};
        DrawPolygon(xs, ys, zs, 3, 5);
        EXPECT_FRAME_EQ(expected, frame);
    }
    // Two corners at depth 3, one at depth -1: the crossings lie halfway, at depth
    // exactly 1.0, where one world unit is 200 pixels. The triangle becomes the
    // quadrilateral (160, 100), (210, 100), (235, 175), (160, 175).
    {
        const float xs[] = {0, 0.75f, 0}, ys[] = {0, 0, 0.75f}, zs[] = {-297, -297, -301};
        DrawPolygon(xs, ys, zs, 3, 5);
        ExpectConvex({{160, 100}, {210, 100}, {235, 175}, {160, 175}}, 5);
        EXPECT_FRAME_EQ(expected, frame);
    }
    // Two opposite corners at depth 2, the other two at depth 0: six vertices,
    // two projected corners and four crossings at depth 1.
    {
        frame.fill(0);
        expected.fill(0);
        const float xs[] = {-0.6f, 0.5f, 0.6f, -0.5f}, ys[] = {-0.4f, -0.4f, 0.4f, 0.4f};
        const float zs[] = {-298, -300, -298, -300};
        DrawPolygon(xs, ys, zs, 4, 6);
        ExpectConvex({{100, 60}, {150, 20}, {270, 100}, {220, 140}, {170, 180}, {50, 100}}, 6);
        EXPECT_FRAME_EQ(expected, frame);
    }
}

TEST_F(DrawPolygonTest, PolygonBeyondAllFourEdgesIsCutToTheWindow) {
    // A diamond reaching 160 columns and 150 rows from the centre, cut to the
    // window: an octagon with its top and bottom edges from column 96 to 224 and
    // its side edges from row 67.19 to 132.81.
    DrawScreen({{160, -50}, {320, 100}, {160, 250}, {0, 100}}, 77);
    ExpectConvex({{96, 10}, {224, 10}, {285, 67}, {285, 133}, {224, 190}, {96, 190}, {35, 133}, {35, 67}}, 77);
    EXPECT_FRAME_EQ(expected, frame);
    EXPECT_EQ(PixelsOutsideWindow(0), 0);
    // A polygon covering the whole screen fills exactly the window, edges included.
    frame.fill(0);
    expected.fill(0);
    DrawScreen({{-500, -500}, {800, -500}, {800, 700}, {-500, 700}}, 77);
    for (int y = 10; y <= 190; ++y) SetRow(expected, y, 35, 285, 77);
    EXPECT_FRAME_EQ(expected, frame);
}

TEST_F(DrawPolygonTest, PolygonsOutsideTheWindowDrawNothing) {
    const std::vector<ScreenCorner> cases[] = {
        {{290, 50}, {310, 50}, {300, 80}},     // right of it
        {{10, 50}, {30, 50}, {20, 80}},        // left of it
        {{100, 0}, {200, 0}, {150, 9}},        // above it
        {{100, 195}, {200, 195}, {150, 199}},  // below it
        {{286, 100}, {400, 100}, {400, 300}},
    };
    for (const auto& c : cases) {
        std::vector<float> xs, ys, zs;
        for (const ScreenCorner& p : c) {
            xs.push_back(p.x - 160.0f);
            ys.push_back(p.y - 100.0f);
            zs.push_back(-100.0f);
        }
        DrawPolygon(xs.data(), ys.data(), zs.data(), 3, 9);
        EXPECT_FRAME_EQ(expected, frame) << "corner " << c[0].x << ", " << c[0].y;
    }
}

TEST_F(DrawPolygonTest, LaterPolygonsCoverEarlierOnesAndRedrawingChangesNothing) {
    const std::initializer_list<ScreenCorner> square = {{80, 40}, {200, 40}, {200, 150}, {80, 150}};
    const std::initializer_list<ScreenCorner> triangle = {{120, 30}, {230, 90}, {100, 120}};
    DrawScreen(triangle, 30);
    const Frame triangleAlone = frame;
    frame.fill(0);
    DrawScreen(square, 10);
    const Frame squareAlone = frame;
    DrawScreen(square, 10);
    EXPECT_FRAME_EQ(squareAlone, frame);

    DrawScreen(triangle, 30);
    for (size_t i = 0; i < frame.size(); ++i) expected[i] = triangleAlone[i] == 30 ? 30 : squareAlone[i];
    EXPECT_FRAME_EQ(expected, frame);
    EXPECT_EQ(Count(frame, 255), 0);
}

// Square sides chosen around the widths at which the row scan changes its stride
// (scan windows of 16, 32, 48, 64 pixels and more).
const int SIDES[] = {10, 14, 15, 30, 31, 46, 47, 61, 62, 63, 100, 200, 220};

TEST_F(DrawPolygonTest, OutlinePixelsAlreadyInTheFrameStartOrStopTheFill) {
    // A marker inside the square on row 65 ends the fill there; the square's own
    // right edge then stays outline. A marker in the last, read-only column of the
    // scan window on row 62 is read as part of the right-hand run but kept.
    const float left = 40;
    for (int side : SIDES) {
        SCOPED_TRACE(testing::Message() << "side " << side);
        const int right = 40 + side, middle = 40 + side / 2;
        frame.fill(0);
        expected.fill(0);
        Set(frame, {{middle, 65}, {right + 1, 62}}, 255);
        DrawScreen({{left, 60}, {left + side, 60}, {left + side, 70}, {left, 70}}, 50);
        for (int y = 60; y <= 70; ++y) SetRow(expected, y, 40, right, 50);
        SetRow(expected, 65, middle + 1, right - 1, 0);
        At(expected, right, 65) = 255;
        At(expected, right + 1, 62) = 255;
        EXPECT_FRAME_EQ(expected, frame);
    }
}

TEST_F(DrawPolygonTest, PolygonOfTheOutlineColourActsAsOutlineForLaterOnes) {
    for (int side : SIDES) {
        SCOPED_TRACE(testing::Message() << "side " << side);
        frame.fill(0);
        expected.fill(0);
        const int leftColumn = 50, rightColumn = 50 + side;
        const float left = static_cast<float>(leftColumn), right = static_cast<float>(rightColumn);
        DrawScreen({{left, 60}, {right, 60}, {right, 70}, {left, 70}}, 255);
        for (int y = 60; y <= 70; ++y) SetRow(expected, y, leftColumn, rightColumn, 255);
        EXPECT_FRAME_EQ(expected, frame);
        // A wider rectangle over it, from 10 columns further left to 10 further
        // right: its edge rows are one run and fill completely; on the rows
        // between, the square is the second run and the fill stops there.
        DrawScreen({{left - 10, 65}, {right + 10, 65}, {right + 10, 68}, {left - 10, 68}}, 20);
        SetRow(expected, 65, leftColumn - 10, rightColumn + 10, 20);
        SetRow(expected, 68, leftColumn - 10, rightColumn + 10, 20);
        for (int y : {66, 67}) {
            SetRow(expected, y, leftColumn - 10, rightColumn, 20);
            At(expected, rightColumn + 10, y) = 255;
        }
        EXPECT_FRAME_EQ(expected, frame);
    }
}

// The fill rule written out pixel by pixel, for polygons whose corners lie inside
// the window (so nothing is clipped and the screen polygon is the corners): the
// outline by DrawLine, then on each row the first two runs of 255 in the scan
// window minX .. maxX + 1 and everything between them painted.
void PlainDrawInsideWindow(Frame& f, const std::vector<Pixel>& corners, uint8_t colour) {
    int minX = 285, maxX = 35, minY = 190, maxY = 10;
    for (const Pixel& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    if (minY == maxY) {
        for (int x = minX; x <= maxX; ++x) At(f, x, minY) = colour;
        return;
    }
    uint8_t* const saved = FrameBuffer;
    FrameBuffer = f.data();
    for (size_t k = 0; k < corners.size(); ++k) {
        const Pixel& to = corners[(k + 1) % corners.size()];
        DrawLine(corners[k].x, corners[k].y, to.x, to.y);
    }
    FrameBuffer = saved;
    const int last = maxX + 1;
    for (int y = minY; y <= maxY; ++y) {
        auto is255 = [&](int x) { return At(f, x, y) == 255; };
        int a = minX;
        while (a <= last && !is255(a)) ++a;
        if (a > last) continue;
        int b = a;
        while (b <= last && is255(b)) ++b;
        int end = b - 1;
        if (b <= last) {
            int d = b + 1;
            while (d <= last && !is255(d)) ++d;
            if (d <= last) {
                int e = d;
                while (e <= last && is255(e)) ++e;
                end = e - 1;
            }
        }
        end = std::min(end, maxX);
        for (int x = a; x <= end; ++x) At(f, x, y) = colour;
    }
}

// Twisted and convex polygons of every size, over frames that already hold
// outline pixels, drawn as the plain rule above says.
TEST_F(DrawPolygonTest, FillFollowsThePlainRuleForAnyOutline) {
    std::mt19937 random(5);
    for (int n = 0; n < 600; ++n) {
        const int size = 2 + n % 120;
        std::uniform_int_distribution<int> cx(35 + size, 284 - size), cy(10 + size / 2, 189 - size / 2);
        std::uniform_int_distribution<int> offset(-size, size), half(-size / 2, size / 2);
        const int x = cx(random), y = cy(random);
        const int count = 3 + n % 2;
        std::vector<Pixel> corners;
        std::vector<float> xs, ys, zs;
        for (int k = 0; k < count; ++k) {
            corners.push_back({x + offset(random), y + half(random)});
            xs.push_back(static_cast<float>(corners.back().x) - 160.0f);
            ys.push_back(static_cast<float>(corners.back().y) - 100.0f);
            zs.push_back(-100.0f);
        }
        frame.fill(0);
        std::uniform_int_distribution<int> anyX(0, SCREEN_WIDTH - 1), anyY(0, SCREEN_HEIGHT - 1);
        for (int k = 0; k < n % 40; ++k) At(frame, anyX(random), anyY(random)) = 255;
        expected = frame;
        const uint8_t colour = static_cast<uint8_t>(1 + n % 250);
        DrawPolygon(xs.data(), ys.data(), zs.data(), static_cast<uint16_t>(count), colour);
        PlainDrawInsideWindow(expected, corners, colour);
        EXPECT_FRAME_EQ(expected, frame) << "polygon " << n;
        if (HasFailure()) break;
    }
}

// Twisted polygons that weave across the window edges, partly behind the eye and
// seen from turned cameras, and corners with infinities and NaNs: the drawing stays
// inside the window (and every working list inside its bounds, which the
// sanitizer build checks).
TEST_F(DrawPolygonTest, NothingIsDrawnOutsideTheWindowWhateverTheCorners) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-400.0f, 400.0f), angle(-180.0f, 180.0f);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float specials[] = {inf, -inf, nan, 3.0e38f, -3.0e38f};
    for (int n = 0; n < 3000; ++n) {
        if (n % 100 == 0) {
            camera.yaw = angle(random);
            camera.pitch = angle(random);
            UpdateCameraTrig();
            camera.cameraPosition = {};
            MoveCameraAlongView(-300.0f * static_cast<float>(n % 300) / 300.0f);
        }
        float xs[4], ys[4], zs[4];
        for (int k = 0; k < 4; ++k) {
            xs[k] = coordinate(random);
            ys[k] = coordinate(random);
            zs[k] = coordinate(random);
        }
        if (n % 7 == 0) xs[n % 4] = specials[n % 5];
        if (n % 11 == 0) zs[(n + 1) % 4] = specials[(n + 2) % 5];
        DrawPolygon(xs, ys, zs, static_cast<uint16_t>(3 + n % 2), static_cast<uint8_t>(n % 255));
    }
    EXPECT_EQ(PixelsOutsideWindow(0), 0);
}

}  // namespace
