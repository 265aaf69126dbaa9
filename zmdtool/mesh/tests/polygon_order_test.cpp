#include "zmdtool/mesh/polygon_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "display/display.h"
#include "view3d/camera.h"

namespace {

ImportedPolygon Quad(std::initializer_list<std::array<float, 3>> corners, uint8_t colour) {
    ImportedPolygon p;
    p.count = 4;
    p.colour = colour;
    int k = 0;
    for (const auto& c : corners) {
        p.x[k] = c[0], p.y[k] = c[1], p.z[k] = c[2];
        ++k;
    }
    return p;
}

TEST(PolygonOrder, AWallStandingOnTheFarPartOfAFloorIsDrawnAfterTheFloor) {
    // The floor (y = 50, from z = 0 to 200) has its centroid nearer the eye than
    // the wall standing on it at z = 150, but the wall hides the floor behind it:
    // sorted by centroid the floor would be drawn over the wall's foot.
    const ImportedPolygon floor = Quad({{-50, 50, 0}, {50, 50, 0}, {50, 50, 200}, {-50, 50, 200}}, 1);
    const ImportedPolygon wall = Quad({{-20, 0, 150}, {20, 0, 150}, {20, 50, 150}, {-20, 50, 150}}, 2);
    for (const std::vector<ImportedPolygon>& given :
         {std::vector<ImportedPolygon>{floor, wall}, std::vector<ImportedPolygon>{wall, floor}}) {
        std::vector<ImportedPolygon> polygons = given;
        zmdtool::OrderForView(polygons, 0.0, 0.0);
        ASSERT_EQ(polygons.size(), 2u);
        EXPECT_EQ(polygons[0].colour, 1);
        EXPECT_EQ(polygons[1].colour, 2);
    }
}

TEST(PolygonOrder, PolygonsThatDoNotOverlapGoFarthestFirstAndTheSharedCameraIsLeftAsItWas) {
    camera = Camera{};
    camera.yaw = 12.0f;
    uint8_t* const frame = FrameBuffer;
    // Three squares side by side at depths 5, 40 and 20: nothing overlaps.
    std::vector<ImportedPolygon> polygons = {
        Quad({{-60, 0, 5}, {-40, 0, 5}, {-40, 20, 5}, {-60, 20, 5}}, 5),
        Quad({{-10, 0, 40}, {10, 0, 40}, {10, 20, 40}, {-10, 20, 40}}, 40),
        Quad({{40, 0, 20}, {60, 0, 20}, {60, 20, 20}, {40, 20, 20}}, 20),
    };
    zmdtool::OrderForView(polygons, 0.0, 0.0);
    EXPECT_EQ(polygons[0].colour, 40);
    EXPECT_EQ(polygons[1].colour, 20);
    EXPECT_EQ(polygons[2].colour, 5);
    EXPECT_EQ(camera.yaw, 12.0f);
    EXPECT_EQ(FrameBuffer, frame);
}

TEST(PolygonOrder, PicturesFarBeyondTheScreenOrBehindTheEyeKeepEveryPolygon) {
    // Corners of 1e30 project far beyond any screen column; the second square
    // reaches behind the eye (z = -400 with the eye at z = -300).
    std::vector<ImportedPolygon> polygons = {
        Quad({{-1e30f, -1e30f, 10}, {1e30f, -1e30f, 10}, {1e30f, 1e30f, 10}, {-1e30f, 1e30f, 10}}, 1),
        Quad({{-5, 0, -400}, {5, 0, -400}, {5, 0, 100}, {-5, 0, 100}}, 2),
        Quad({{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}}, 3),
    };
    zmdtool::OrderForView(polygons, 10.0, 5.0);
    ASSERT_EQ(polygons.size(), 3u);
    std::vector<int> colours;
    for (const ImportedPolygon& p : polygons) colours.push_back(p.colour);
    std::sort(colours.begin(), colours.end());
    EXPECT_EQ(colours, (std::vector<int>{1, 2, 3}));
}

}  // namespace
