/*
 * Feeds OBJ text to ImportObjText and checks the polygons, counts, warnings and error messages
 * that come back. Whole models come from fixture files through ImportFixture, while broken or odd
 * input is written out as strings in the tests. Each test loads the colour ramps first, because
 * the importer is given the palette to choose colours from. ExpectPolygons then compares the
 * polygons in order, corner by corner.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "display/palette.h"
#include "zmdtool/formats/obj_import.h"
#include "zmdtool/tests/golden.h"

using display::LoadColourRamps;
using zmdtool::ImportedPolygon;
using zmdtool::ImportObjText;
using zmdtool::ImportSettings;
using zmdtool::ModelImport;
using zmdtool::ReadTestFile;

namespace {

// The build must define QUORIN_SOURCE_DIR; the fixtures are found from there and not from the
// folder the tests are started in.
const std::filesystem::path FIXTURES = std::filesystem::path(QUORIN_SOURCE_DIR) / "zmdtool/tests/fixtures";

struct Point {
    float x, y, z;
};

// The number of corners listed is also the count the polygon must have, so a triangle is written
// with three points and a quadrilateral with four.
struct Expected {
    std::vector<Point> corners;
    uint8_t colour;
};

void ExpectPolygons(const ModelImport& result, const std::vector<Expected>& expected) {
    // A failed ASSERT leaves only this function, which is enough to keep the loop from indexing
    // past the shorter list; the calling test goes on with its own checks.
    ASSERT_EQ(result.polygons.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const ImportedPolygon& p = result.polygons[i];
        ASSERT_EQ(p.count, expected[i].corners.size()) << "polygon " << i;
        EXPECT_EQ(p.colour, expected[i].colour) << "polygon " << i;
        for (size_t k = 0; k < expected[i].corners.size(); ++k) {
            // The floats are compared exactly, with no tolerance. That works because the expected
            // coordinates are whole numbers or halves, which a float holds without rounding.
            EXPECT_EQ(p.x[k], expected[i].corners[k].x) << "polygon " << i << " corner " << k;
            EXPECT_EQ(p.y[k], expected[i].corners[k].y) << "polygon " << i << " corner " << k;
            EXPECT_EQ(p.z[k], expected[i].corners[k].z) << "polygon " << i << " corner " << k;
        }
    }
}

// The full path goes in beside the text: it is the only argument that tells the importer where the
// file lies.
bool ImportFixture(const std::string& name, const ImportSettings& settings, ModelImport& result, std::string& reason) {
    const std::filesystem::path path = FIXTURES / name;
    return ImportObjText(ReadTestFile(path), path.string(), settings, PaletteShadow, result, reason);
}

TEST(ModelImport, ACubeKeepsItsQuadrilateralsAndTakesColoursFromItsMaterials) {
    LoadColourRamps();
    ModelImport result;
    std::string error;
    ASSERT_TRUE(ImportFixture("cube.obj", ImportSettings{}, result, error)) << error;
    const Point p1{-10, -10, -10}, p2{10, -10, -10}, p3{10, 10, -10}, p4{-10, 10, -10};
    const Point p5{-10, -10, 10}, p6{10, -10, 10}, p7{10, 10, 10}, p8{-10, 10, 10};
    // Opposite faces share a colour: 63 for the two across z, 127 for those across y and 255 for
    // those across x. The order of corners within a face counts too, since it decides which way
    // the face looks.
    ExpectPolygons(result, {
                               {{p1, p2, p3, p4}, 63},
                               {{p5, p8, p7, p6}, 63},
                               {{p1, p5, p6, p2}, 127},
                               {{p4, p3, p7, p8}, 127},
                               {{p1, p4, p8, p5}, 255},
                               {{p2, p6, p7, p3}, 255},
                           });
    EXPECT_EQ(result.quadrilaterals, 6);
    EXPECT_EQ(result.triangles, 0);
    EXPECT_EQ(result.largerFaces, 0);
    EXPECT_EQ(result.uncoloured, 0);
    EXPECT_TRUE(result.warnings.empty());
}

TEST(ModelImport, QuadrilateralsAndTrianglesStayAndAConvexPentagonBecomesAFanOfThree) {
    LoadColourRamps();
    ModelImport result;
    std::string error;
    ASSERT_TRUE(ImportFixture("mixed.obj", ImportSettings{}, result, error)) << error;
    // The seven polygons come from five faces. The pentagon v1 v2 v3 v5 v4 becomes a fan around
    // its first corner, and its three triangles stand in its place in the list, all with its
    // colour.
    const Point v1{0, 0, 0}, v2{4, 0, 0}, v3{4, 4, 0}, v4{0, 4, 0}, v5{2, 6, 0};
    // orange (1, 0.5, 0) looks most like the brightest red (127); yellowish
    // (0.5, 0.5, 0.01) like yellow shade 31 (159); the face after "usemtl none_such"
    // has no material and gets 32.
    ExpectPolygons(result, {
                               {{v1, v2, v3, v4}, 127},
                               {{v1, v2, v3}, 127},
                               {{v1, v2, v3}, 159},
                               {{v1, v3, v5}, 159},
                               {{v1, v5, v4}, 159},
                               {{v1, v2, v5}, 127},
                               {{v4, v3, v2}, 32},
                           });
    EXPECT_EQ(result.quadrilaterals, 1);
    // Triangles that were triangles in the file. The three cut from the pentagon are counted in
    // splitTriangles alone, so 1 + 3 + 3 gives the seven polygons.
    EXPECT_EQ(result.triangles, 3);
    EXPECT_EQ(result.largerFaces, 1);
    EXPECT_EQ(result.splitTriangles, 3);
    EXPECT_EQ(result.uncoloured, 1);
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_NE(result.warnings[0].find("none_such"), std::string::npos) << result.warnings[0];
}

TEST(ModelImport, ScaleCentreFlipAndColourChangeEveryPolygonAlike) {
    LoadColourRamps();
    ImportSettings settings;
    settings.scale = 2.5;
    settings.centre = true;
    settings.flipY = true;
    settings.colour = 7;
    ModelImport result;
    std::string error;
    ASSERT_TRUE(ImportFixture("mixed.obj", settings, result, error)) << error;
    // The box of the corners is x 0..4, y 0..6, z 0..0: its centre (2, 3, 0) goes to
    // the origin, then everything is scaled by 2.5 and Y changes sign. Mirrored, every
    // face's corners are reversed, its first corner kept first.
    const Point v1{-5, 7.5f, 0}, v2{5, 7.5f, 0}, v3{5, -2.5f, 0}, v4{-5, -2.5f, 0}, v5{0, -7.5f, 0};
    // The pentagon is reversed before it is split: v1 v4 v5 v3 v2 gives the fan v1 v4 v5, v1 v5
    // v3, v1 v3 v2. Reversing each finished triangle instead would give the same three in the
    // opposite order.
    ExpectPolygons(result, {
                               {{v1, v4, v3, v2}, 7},
                               {{v1, v3, v2}, 7},
                               {{v1, v4, v5}, 7},
                               {{v1, v5, v3}, 7},
                               {{v1, v3, v2}, 7},
                               {{v1, v5, v2}, 7},
                               {{v4, v2, v3}, 7},
                           });
    // The colour in the settings covers every face, so the one without a material no longer counts
    // as uncoloured.
    EXPECT_EQ(result.uncoloured, 0);
}

TEST(ModelImport, MalformedFilesAreRefusedWithAMessage) {
    LoadColourRamps();
    struct Case {
        const char* text;
        ImportSettings settings;
        const char* message;
    };
    // 1e10 fits in a float, but times 1e30 it is 1e40, past the float limit of about 3.4e38. The
    // check therefore has to be made on the scaled value.
    ImportSettings huge;
    huge.scale = 1e30;
    // The reader counts the corners of a face in one byte.
    std::string manyCorners = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf";
    // 256 corners are one more than a byte can count. The indices run 1, 2, 3 over and over, so
    // each names a vertex that exists and only the number of corners is wrong.
    for (int i = 0; i < 256; ++i) {
        manyCorners += ' ';
        manyCorners += std::to_string(1 + i % 3);
    }
    manyCorners += "\n";
    // The first case keeps a pointer into manyCorners, so that string must not change or go away
    // while the cases are in use. Negative indices count back from the last vertex: with three
    // vertices -1 is the third, and -4 lies before the first.
    const Case cases[] = {
        {manyCorners.c_str(), {}, "in.obj: face 1 has more corners than the reader can hold"},
        {"v 0 0 0\nv 1 0 0\nv x 1 0\nf 1 2 3\n", {}, "in.obj:3: a vertex needs three finite numbers: 'v x 1 0'"},
        {"v 0 0\nf 1 1 1\n", {}, "in.obj:1: a vertex needs three finite numbers: 'v 0 0'"},
        {"v 0 0 1e999\nf 1 1 1\n", {}, "in.obj:1: a vertex needs three finite numbers: 'v 0 0 1e999'"},
        {"v 0 0 0\r\nv 1 0 nan\r\n", {}, "in.obj:2: a vertex needs three finite numbers: 'v 1 0 nan'"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n",
         {},
         "in.obj: face 1 names a vertex that does not exist (3 vertices in the file)"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf -1 -2 -4\n",
         {},
         "in.obj: face 2 names a vertex that does not exist (3 vertices in the file)"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n", {}, "in.obj: Failed parse `f' line(e.g. zero value for face index"},
        {"# nothing but words\nhello world\n", {}, "in.obj: no faces of three or more corners to import"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2\n", {}, "in.obj: no faces of three or more corners to import"},
        {"v 0 0 0\nv 1e10 0 0\nv 0 1 0\nf 1 2 3\n", huge, "in.obj: vertex 2 lies beyond the float range after scaling"},
    };
    for (const Case& c : cases) {
        ModelImport result;
        std::string error;
        EXPECT_FALSE(ImportObjText(c.text, "in.obj", c.settings, PaletteShadow, result, error)) << c.text;
        // Only the start of the error is compared, so a case may give just the first part of a
        // longer message. An error shorter than the expected text still fails.
        EXPECT_EQ(error.substr(0, std::string(c.message).size()), c.message) << c.text;
    }
}

TEST(ModelImport, SkippedElementsAreNamedInWarnings) {
    LoadColourRamps();
    const std::string text =
        "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
        "f 1 2\n"    // too few corners
        "l 1 2 3\n"  // a line
        "p 1\n"      // a point
        "f 1 2 3\n";
    ModelImport result;
    std::string error;
    ASSERT_TRUE(ImportObjText(text, "in.obj", ImportSettings{}, PaletteShadow, result, error)) << error;
    // Only the last face is left. The face of two corners, the line and the point each leave a
    // warning but do not make the import fail.
    EXPECT_EQ(result.polygons.size(), 1u);
    EXPECT_EQ(result.uncoloured, 1);
    const std::vector<std::string> warnings = {"Degenerated face found", "1 line elements skipped",
                                               "1 point elements skipped"};
    EXPECT_EQ(result.warnings, warnings);
}

}  // namespace
