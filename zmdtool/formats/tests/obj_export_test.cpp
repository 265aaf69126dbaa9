/*
 * Turns the shared model into the text of an OBJ file and its MTL file, and compares the larger
 * result with stored golden files and the empty one with text written out here. Each test loads
 * the colour ramps and sets the model before it calls BuildObjExport, which is handed the palette
 * and the names but no polygons. Counts and warnings are checked apart from the text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "display/palette.h"
#include "zmdtool/formats/obj_export.h"
#include "zmdtool/tests/golden.h"
#include "zmdtool/tests/model_fixture.h"

using display::LoadColourRamps;
using model::ClearModel;
using zmdtool::BuildObjExport;
using zmdtool::ExpectMatchesGolden;
using zmdtool::FillModel;
using zmdtool::ObjExport;

namespace {

// Triangles, quadrilaterals, shared corners, colours from all four ramps with a
// black that is not entry 0, and the polygons that no face can hold.
void FillMixedModel() {
    // Used in polygon 5, whose count of 4 would make it a face if its coordinates were finite.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    FillModel({
        {3, 32, {{0, 0, 0}, {30, 0, 0}, {0, 30, 0}, {7.5f, 7.5f, 7.5f}}},
        {4, 64, {{0, 0, 0}, {30, 0, 0}, {30, 30, 0}, {0, 30, 0}}},
        {2, 5, {{1, 2, 3}, {4, 5, 6}, {0, 0, 0}, {0, 0, 0}}},
        {3, 255, {{-0.0f, 0.1f, 1e-45f}, {0.0f, 1.0f / 3.0f, -2.5e-7f}, {123456789.0f, -1e30f, 65504.0f}, {0, 0, 0}}},
        {7, 200, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}}},
        {4, 1, {{0, 0, 0}, {nan, 0, 0}, {1, 1, 1}, {2, 2, 2}}},
        {0, 9, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {3, 32, {{30, 0, 0}, {0, 30, 0}, {-3.40282347e38f, 0, 0}, {0, 0, 0}}},
        {4, 224, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    });
}

TEST(ObjExport, WritesFacesInListOrderWithSharedVerticesAndOneMaterialPerColour) {
    LoadColourRamps();
    FillMixedModel();
    ObjExport result;
    BuildObjExport(PaletteShadow, "mixed.mtl", "MIXED.ZMD", result);
    ExpectMatchesGolden("mixed.obj", result.obj);
    ExpectMatchesGolden("mixed.mtl", result.mtl);
    // Polygons 0, 1, 3, 7 and 8 become faces. Polygon 8 counts although its four corners all lie
    // at the origin, and polygons 0 and 7 share the material of colour 32.
    EXPECT_EQ(result.faces, 5);
    EXPECT_EQ(result.materials, 4);  // 32, 64, 224 and 255; the comments give none
    const std::vector<std::string> warnings = {
        "polygon 2 has 2 corners; kept as a comment, not a face",
        "polygon 4 has 7 corners; kept as a comment, not a face",
        "polygon 5 has 4 corners and a coordinate that is not finite; kept as a comment, not a face",
        "polygon 6 has 0 corners; kept as a comment, not a face",
    };
    EXPECT_EQ(result.warnings, warnings);
}

TEST(ObjExport, AnEmptyModelGivesNoFacesAndNoMaterials) {
    LoadColourRamps();
    // The model outlives a test, so it is emptied here rather than taken to be empty; otherwise
    // the result would depend on which test ran before.
    ClearModel();
    ObjExport result;
    BuildObjExport(PaletteShadow, "e.mtl", "E.ZMD", result);
    EXPECT_EQ(result.obj, "# E.ZMD: 0 polygons\nmtllib e.mtl\n");
    EXPECT_EQ(result.mtl, "# colours of E.ZMD from the editor's palette\n");
    EXPECT_TRUE(result.warnings.empty());
}

}  // namespace
