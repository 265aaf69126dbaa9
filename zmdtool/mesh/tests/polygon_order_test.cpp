#include "zmdtool/mesh/polygon_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "display/display.h"
#include "model/model.h"
#include "view3d/camera.h"
#include "zmdtool/render/render_frame.h"
#include "zmdtool/render/render_settings.h"

using display::SCREEN_WIDTH;
using zmdtool::ImportedPolygon;
using zmdtool::ModelImport;
using zmdtool::PolygonOrder;
using zmdtool::RenderModelFrame;
using zmdtool::RenderSettings;
using zmdtool::StoreImportedModel;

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

// The colour the editor's frame shows at a pixel for the polygons in their order,
// drawn from the start camera.
uint8_t ShownAt(const std::vector<ImportedPolygon>& polygons, int x, int y) {
    ModelImport model;
    model.polygons = polygons;
    EXPECT_TRUE(StoreImportedModel(model));
    const uint8_t* frame = RenderModelFrame(RenderSettings{}, 0.0f);
    return frame[y * SCREEN_WIDTH + x];
}

TEST(PolygonOrder, TwoPolygonsThatPierceEachOtherAreCutWhenTheBudgetLeavesRoom) {
    // An X seen from the front: the first square in the plane z = x, the second in
    // z = -x. Left of the middle the first is nearer, right of it the second; no
    // order of the two squares shows both halves right.
    const ImportedPolygon one = Quad({{-40, -40, -40}, {40, -40, 40}, {40, 40, 40}, {-40, 40, -40}}, 1);
    const ImportedPolygon two = Quad({{-40, -40, 40}, {40, -40, -40}, {40, 40, -40}, {-40, 40, 40}}, 2);
    std::vector<ImportedPolygon> whole = {one, two};
    zmdtool::OrderForView(whole, 0.0, 0.0, 0);
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_NE(ShownAt(whole, 140, 100) == 1, ShownAt(whole, 180, 100) == 2) << "one half is wrong";

    std::vector<ImportedPolygon> cut = {one, two};
    zmdtool::OrderForView(cut, 0.0, 0.0, 4);
    EXPECT_GT(cut.size(), 2u);
    EXPECT_LE(cut.size(), 6u);
    EXPECT_EQ(ShownAt(cut, 140, 100), 1);
    EXPECT_EQ(ShownAt(cut, 180, 100), 2);
    // The parts cover what the squares covered: the same area in each colour.
    double area[3] = {0.0, 0.0, 0.0};
    for (const ImportedPolygon& p : cut) {
        double n[3] = {0.0, 0.0, 0.0};
        for (int k = 0; k < p.count; ++k) {
            const int j = (k + 1) % p.count;
            n[0] += (double(p.y[k]) - p.y[j]) * (double(p.z[k]) + p.z[j]);
            n[1] += (double(p.z[k]) - p.z[j]) * (double(p.x[k]) + p.x[j]);
            n[2] += (double(p.x[k]) - p.x[j]) * (double(p.y[k]) + p.y[j]);
        }
        area[p.colour] += std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2.0;
    }
    EXPECT_NEAR(area[1], 80.0 * 80.0 * std::sqrt(2.0), 1e-3);
    EXPECT_NEAR(area[2], 80.0 * 80.0 * std::sqrt(2.0), 1e-3);
}

}  // namespace
