#include "zmdtool/mesh/polygon_budget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "display/palette.h"
#include "zmdtool/formats/obj_import.h"
#include "zmdtool/mesh/model_import.h"
#include "zmdtool/mesh/tests/mesh_maker.h"

using display::LoadColourRamps;
using zmdtool::BuildModelImport;
using zmdtool::ExpectGridCellsJoined;
using zmdtool::GridObj;
using zmdtool::ImportedPolygon;
using zmdtool::ImportSettings;
using zmdtool::ModelImport;
using zmdtool::ReadObjText;
using zmdtool::SourceMesh;

namespace {

using zmdtool::JoinFlatPairs;
using zmdtool::WeldedTriangles;

// Vertices of one colour, each its own point.
WeldedTriangles Triangles(const std::vector<std::array<float, 3>>& points, const std::vector<uint32_t>& indices) {
    WeldedTriangles mesh;
    for (const auto& p : points) {
        mesh.positions.insert(mesh.positions.end(), p.begin(), p.end());
        mesh.vertexPoint.push_back(static_cast<uint32_t>(mesh.vertexPoint.size()));
        mesh.vertexColour.push_back(7);
    }
    mesh.indices = indices;
    return mesh;
}

TEST(JoinFlatPairs, TakesAsManyPairsAsAMatchingCanNotJustTheFlattestFirst) {
    // Two unit squares side by side, each of two triangles, in a chain T0 - T1 -
    // T2 - T3: T1 and T2 (across the squares' common side) lie in one plane, T0 and
    // T3 are folded by 6 degrees against them. Taking the flattest pair first
    // would join T1 and T2 and leave both ends alone (3 polygons); the two squares
    // are 2 quadrilaterals.
    const float lift = static_cast<float>(std::sqrt(0.5) * std::tan(6.0 * 3.14159265358979 / 180.0));
    const std::vector<std::array<float, 3>> points = {
        {0, 0, lift}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, lift},
    };
    const WeldedTriangles mesh = Triangles(points, {0, 1, 3, 1, 4, 3, 1, 2, 4, 2, 5, 4});
    int32_t joined = 0;
    const std::vector<zmdtool::MeshPolygon> polygons = JoinFlatPairs(mesh, mesh.indices, 10.0, joined);
    EXPECT_EQ(joined, 2);
    ASSERT_EQ(polygons.size(), 2u);
    for (const auto& p : polygons) {
        ASSERT_EQ(p.count, 4);
        // Each a square: its corners 0, 1, 4, 3 or 1, 2, 5, 4 in some rotation.
        uint32_t sum = 0;
        for (const uint32_t c : p.corner) sum += c;
        EXPECT_TRUE(sum == 8 || sum == 12) << sum;
    }
}

TEST(JoinFlatPairs, ThePairsAreThoseWithinTheQuadAngleOfOnePlaneAndConvex) {
    // Two triangles folded along their shared edge by the angle of the case.
    struct Case {
        double fold;   // degrees between the two planes
        double limit;  // the quad angle
        bool joins;
    };
    const Case cases[] = {{0.0, 0.0, true}, {5.0, 10.0, true}, {15.0, 10.0, false}, {15.0, 20.0, true}};
    for (const Case& c : cases) {
        const double r = c.fold * 3.14159265358979 / 180.0;
        const WeldedTriangles mesh =
            Triangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, static_cast<float>(std::sin(r) * std::sqrt(0.5))}},
                      {0, 1, 2, 2, 1, 3});
        int32_t joined = 0;
        const auto polygons = JoinFlatPairs(mesh, mesh.indices, c.limit, joined);
        EXPECT_EQ(joined, c.joins ? 1 : 0) << c.fold << " within " << c.limit;
        EXPECT_EQ(polygons.size(), c.joins ? 1u : 2u);
    }
    // A pair whose four corners bend inward (a dart) stays two triangles.
    const WeldedTriangles dart = Triangles({{0, 0, 0}, {2, 0, 0}, {1, 0.2f, 0}, {1, 2, 0}}, {0, 1, 2, 0, 2, 3});
    int32_t joined = 0;
    EXPECT_EQ(JoinFlatPairs(dart, dart.indices, 10.0, joined).size(), 2u);
    // Of two colours, too.
    WeldedTriangles two = Triangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 2, 1, 3});
    two.vertexColour[3] = 8;
    two.positions.insert(two.positions.end(), {0, 1, 0, 1, 0, 0});
    two.vertexPoint.insert(two.vertexPoint.end(), {2, 1});
    two.vertexColour.insert(two.vertexColour.end(), {8, 8});
    two.indices = {0, 1, 2, 4, 5, 3};
    EXPECT_EQ(JoinFlatPairs(two, two.indices, 10.0, joined).size(), 2u);
}

ModelImport ImportGrid(bool trianglesOnly) {
    LoadColourRamps();
    SourceMesh mesh;
    std::string error;
    EXPECT_TRUE(ReadObjText(GridObj(3), "grid.obj", mesh, error)) << error;
    mesh.trianglesOnly = trianglesOnly;
    ModelImport result;
    EXPECT_TRUE(BuildModelImport(mesh, "grid", ImportSettings{}, PaletteShadow, result, error)) << error;
    return result;
}

TEST(ModelImportJoining, TrianglesOfATriangleFormatJoinWithinTheBudgetOthersStayAsRead) {
    // 3 x 3 squares of two triangles: 18 triangles, far within the budget.
    const ModelImport joined = ImportGrid(true);
    EXPECT_FALSE(joined.overBudget);
    EXPECT_TRUE(joined.joinedTriangles);
    EXPECT_EQ(joined.mergedQuadrilaterals, 9);
    ASSERT_EQ(joined.polygons.size(), 9u);
    ExpectGridCellsJoined(joined.polygons);
    const ModelImport asRead = ImportGrid(false);
    EXPECT_FALSE(asRead.joinedTriangles);
    EXPECT_EQ(asRead.polygons.size(), 18u);
    for (const ImportedPolygon& p : asRead.polygons) EXPECT_EQ(p.count, 3);
}

}  // namespace
