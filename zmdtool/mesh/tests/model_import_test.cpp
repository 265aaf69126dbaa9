#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "display/palette.h"
#include "zmdtool/mesh/model_import.h"
#include "zmdtool/formats/obj_import.h"
#include "zmdtool/tests/golden.h"
#include "zmdtool/mesh/tests/mesh_maker.h"

using display::LoadColourRamps;
using zmdtool::ExpectGridCellsJoined;
using zmdtool::GridObj;
using zmdtool::ImportedPolygon;
using zmdtool::ImportObjText;
using zmdtool::ImportSettings;
using zmdtool::ModelImport;
using zmdtool::PolygonOrder;
using zmdtool::ReadTestFile;
using zmdtool::SignedVolume;
using zmdtool::SphereObj;

namespace {

const std::filesystem::path FIXTURES = std::filesystem::path(QUORIN_SOURCE_DIR) / "zmdtool/tests/fixtures";

ModelImport Import(const std::string& text, const ImportSettings& settings) {
    LoadColourRamps();
    ModelImport result;
    std::string error;
    EXPECT_TRUE(ImportObjText(text, "in.obj", settings, PaletteShadow, result, error)) << error;
    return result;
}

struct Box {
    double low[3] = {INFINITY, INFINITY, INFINITY};
    double high[3] = {-INFINITY, -INFINITY, -INFINITY};
};

Box BoxOf(const std::vector<ImportedPolygon>& polygons) {
    Box box;
    for (const ImportedPolygon& p : polygons) {
        for (int k = 0; k < p.count; ++k) {
            const double c[3] = {p.x[k], p.y[k], p.z[k]};
            for (int a = 0; a < 3; ++a) {
                box.low[a] = std::min(box.low[a], c[a]);
                box.high[a] = std::max(box.high[a], c[a]);
            }
        }
    }
    return box;
}

TEST(ModelImport, MirroringKeepsEveryClosedModelRightSideOut) {
    struct Case {
        std::string name;
        std::string text;
    };
    const Case cases[] = {
        {"cube", ReadTestFile(FIXTURES / "cube.obj")},
        {"sphere", SphereObj(12, 16, 5.0)},
        {"sphere over the budget", SphereObj(40, 40, 5.0)},
    };
    for (const Case& c : cases) {
        const double plain = SignedVolume(Import(c.text, ImportSettings{}).polygons);
        ImportSettings flip;
        flip.flipY = true;
        const double flipped = SignedVolume(Import(c.text, flip).polygons);
        EXPECT_NE(plain, 0.0) << c.name;
        EXPECT_EQ(plain > 0.0, flipped > 0.0) << c.name << ": " << plain << " became " << flipped;
    }
    // The sphere is wound outward: its volume is positive, near 4/3 pi r^3.
    const double sphere = SignedVolume(Import(SphereObj(12, 16, 5.0), ImportSettings{}).polygons);
    EXPECT_GT(sphere, 0.85 * 4.0 / 3.0 * 3.14159 * 125.0);
    EXPECT_LT(sphere, 4.0 / 3.0 * 3.14159 * 125.0);
}

TEST(ModelImport, FitCentresTheModelAndScalesItsLargestExtentToTheSize) {
    ImportSettings settings;
    settings.fit = 80.0;
    // A box of 4 x 6 x 0 around (2, 3, 0), and a sphere of radius 5 moved off the origin.
    std::string sphere = SphereObj(8, 8, 5.0);
    std::string moved;
    size_t start = 0;
    while (start < sphere.size()) {
        const size_t end = sphere.find('\n', start);
        std::string line = sphere.substr(start, end - start);
        if (line.rfind("v ", 0) == 0) {
            double x, y, z;
            std::sscanf(line.c_str(), "v %lf %lf %lf", &x, &y, &z);
            line = "v " + std::to_string(x + 1000) + " " + std::to_string(y - 7) + " " + std::to_string(z);
        }
        moved += line + "\n";
        start = end + 1;
    }
    for (const std::string& text : {ReadTestFile(FIXTURES / "mixed.obj"), moved}) {
        const Box box = BoxOf(Import(text, settings).polygons);
        double largest = 0.0;
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(box.low[a] + box.high[a], 0.0, 1e-4) << "axis " << a;
            largest = std::max(largest, box.high[a] - box.low[a]);
        }
        EXPECT_NEAR(largest, 80.0, 1e-4);
    }
}

TEST(ModelImport, AModelOverTheBudgetIsSimplifiedToFitAndKeepsItsShape) {
    const std::string sphere = SphereObj(60, 60, 50.0);  // 7080 triangles
    Box before;
    for (int a = 0; a < 3; ++a) {
        before.low[a] = -50.0;
        before.high[a] = 50.0;
    }
    for (const int32_t budget : {1000, 300, 40}) {
        ImportSettings settings;
        settings.budget = budget;
        const ModelImport result = Import(sphere, settings);
        EXPECT_TRUE(result.overBudget);
        EXPECT_EQ(result.trianglesIn, 7080);
        EXPECT_LE(result.polygons.size(), static_cast<size_t>(budget)) << budget;
        EXPECT_GE(result.polygons.size(), static_cast<size_t>(budget) * 9 / 10) << budget << ": the budget is used";
        EXPECT_GT(result.error, 0.0);
        EXPECT_LT(result.error, budget >= 300 ? 0.05 : 0.2) << budget;
        const Box after = BoxOf(result.polygons);
        const double tolerance = budget >= 300 ? 2.5 : 10.0;  // of a box 100 wide
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(after.low[a], before.low[a], tolerance) << budget;
            EXPECT_NEAR(after.high[a], before.high[a], tolerance) << budget;
        }
        const double volume = SignedVolume(result.polygons);
        EXPECT_GT(volume, (budget >= 300 ? 0.9 : 0.6) * 4.0 / 3.0 * 3.14159 * 125000.0) << budget;
        for (const ImportedPolygon& p : result.polygons) EXPECT_TRUE(p.count == 3 || p.count == 4);
    }
}

TEST(ModelImport, FacesWithoutAreaOverTheBudgetAreNeverDroppedIntoAnEmptyModel) {
    // 30 triangles whose corners lie on one line: nothing to draw, nothing to merge.
    std::string text;
    for (int i = 0; i < 90; ++i) text += "v " + std::to_string(i) + " 0 0\n";
    for (int i = 0; i < 30; ++i) {
        text +=
            "f " + std::to_string(3 * i + 1) + " " + std::to_string(3 * i + 2) + " " + std::to_string(3 * i + 3) + "\n";
    }
    ImportSettings settings;
    settings.budget = 12;
    const ModelImport result = Import(text, settings);
    EXPECT_TRUE(result.overBudget);
    // Simplified to the budget, or left as read when nothing fits (the import is
    // then refused), but never emptied.
    EXPECT_FALSE(result.polygons.empty());
    EXPECT_TRUE(result.polygons.size() <= 12u || result.polygons.size() == 30u) << result.polygons.size();
    settings.budget = 40;
    EXPECT_EQ(Import(text, settings).polygons.size(), 30u);
}

TEST(ModelImport, FlatPairsOfTrianglesAreMergedIntoQuadrilateralsBeforeAnythingIsSimplified) {
    // 30 x 30 cells of two triangles: 1800 triangles over the budget, 900 flat squares.
    const ModelImport result = Import(GridObj(30), ImportSettings{});
    EXPECT_TRUE(result.overBudget);
    EXPECT_EQ(result.trianglesIn, 1800);
    EXPECT_EQ(result.trianglesOut, 1800);
    EXPECT_EQ(result.error, 0.0);
    EXPECT_EQ(result.mergedQuadrilaterals, 900);
    ASSERT_EQ(result.polygons.size(), 900u);
    ExpectGridCellsJoined(result.polygons);
}

TEST(ModelImport, ShadingDarkensEachPolygonWithinItsRampByTheLightItGets) {
    // The cube of side 20 (its faces wound inward: lit from the other side), all
    // brightest yellow, lit from straight in front (-Z, towards the starting camera).
    ImportSettings settings;
    settings.colour = 191;
    settings.shade = true;
    settings.light[0] = 0.0;
    settings.light[1] = 0.0;
    settings.light[2] = -1.0;
    const ModelImport result = Import(ReadTestFile(FIXTURES / "cube.obj"), settings);
    ASSERT_EQ(result.polygons.size(), 6u);
    // Face 0 lies at z = -10, facing the light: full shade. The others get the ambient 0.3.
    EXPECT_EQ(result.polygons[0].colour, 191);
    for (size_t i = 1; i < 6; ++i) EXPECT_EQ(result.polygons[i].colour, 128 + 19) << i;

    // A light from above (-Y) and a forced ramp: the faces of the brightest green
    // take the blue of about its lightness (shade 32, 224), the top face (y = -10)
    // keeps all of it, the bottom the ambient share.
    settings.colour = -1;
    settings.ramp = 3;
    settings.light[1] = -1.0;
    settings.light[2] = 0.0;
    const ModelImport blue = Import(ReadTestFile(FIXTURES / "cube.obj"), settings);
    for (const ImportedPolygon& p : blue.polygons) EXPECT_GE(p.colour, 192);
    EXPECT_EQ(blue.polygons[2].colour, 224);       // f 1 5 6 2: y = -10
    EXPECT_EQ(blue.polygons[3].colour, 192 + 10);  // f 4 3 7 8: y = 10
}

TEST(ModelImport, BackToFrontPutsTheFarthestPolygonsFirstAlongTheView) {
    // Three squares at z = -5, 20, 3, in that order; then seen from behind (yaw 180).
    const std::string text =
        "v 0 0 -5\nv 1 0 -5\nv 1 1 -5\nv 0 1 -5\n"
        "v 0 0 20\nv 1 0 20\nv 1 1 20\nv 0 1 20\n"
        "v 0 0 3\nv 1 0 3\nv 1 1 3\nv 0 1 3\n"
        "f 1 2 3 4\nf 5 6 7 8\nf 9 10 11 12\n";
    ImportSettings settings;
    settings.order = PolygonOrder::BackToFront;
    std::vector<float> order;
    for (const ImportedPolygon& p : Import(text, settings).polygons) order.push_back(p.z[0]);
    EXPECT_EQ(order, (std::vector<float>{20, 3, -5}));
    settings.viewYaw = 180.0f;
    order.clear();
    for (const ImportedPolygon& p : Import(text, settings).polygons) order.push_back(p.z[0]);
    EXPECT_EQ(order, (std::vector<float>{-5, 3, 20}));
}

TEST(ModelImport, VertexColoursAreAveragedOverEachFace) {
    // One face of red corners; one of two yellow corners and a black one, which
    // average to (2/3, 2/3, 0): yellow shade 42.
    const std::string text =
        "v 0 0 0 1 0 0\nv 1 0 0 1 0 0\nv 0 1 0 1 0 0\n"
        "v 0 0 1 1 1 0\nv 1 0 1 1 1 0\nv 0 1 1 0 0 0\n"
        "f 1 2 3\nf 4 5 6\n";
    const ModelImport result = Import(text, ImportSettings{});
    ASSERT_EQ(result.polygons.size(), 2u);
    EXPECT_EQ(result.polygons[0].colour, 127);
    EXPECT_EQ(result.polygons[1].colour, 128 + 42);
    EXPECT_EQ(result.uncoloured, 0);
}

}  // namespace
