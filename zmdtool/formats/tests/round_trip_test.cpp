/*
 * Fills the model's global arrays with random polygons, exports them as OBJ and MTL text, imports
 * that text and compares the encoded model from before and after. The text passes through real
 * files in a folder of the test's own. Both halves share the global arrays, so the first encoding
 * must be taken before the import is stored over them. Fixed seeds make a failure repeatable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "display/palette.h"
#include "model/model.h"
#include "model/model_codec.h"
#include "zmdtool/formats/obj_export.h"
#include "zmdtool/formats/obj_import.h"
#include "zmdtool/tests/golden.h"

using display::LoadColourRamps;
using model::ClearModel;
using model::EncodeModel;
using zmdtool::BuildObjExport;
using zmdtool::FreshFolder;
using zmdtool::ImportObjText;
using zmdtool::ImportSettings;
using zmdtool::ModelImport;
using zmdtool::ObjExport;
using zmdtool::ReadTestFile;
using zmdtool::StoreImportedModel;
using zmdtool::WriteTestFile;

namespace {

float FloatFromBits(uint32_t bits) {
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Floats that are hard to write and read back: signed zeros, the smallest
// subnormals, the largest finite values, and values on either side of a power of ten.
const float AWKWARD[] = {
    0.0f, -0.0f,  1e-45f,      -1e-45f,     1.17549435e-38f, 1.17549421e-38f, 3.40282347e38f, -3.40282347e38f,
    0.1f, 0.3f,   1.0f / 3.0f, 16777216.0f, 16777218.0f,     9.99999975e-6f,  1e7f,           8388607.5f,
    0.5f, 100.0f,
};

float RandomCoordinate(std::mt19937& random) {
    const uint32_t pick = random() % 8;
    // One draw in eight comes from AWKWARD, three in eight are whole numbers from -1000 to 1000,
    // and the remaining half are arbitrary bit patterns.
    if (pick == 0) return AWKWARD[random() % (sizeof AWKWARD / sizeof AWKWARD[0])];
    if (pick <= 3)
        return static_cast<float>(static_cast<int>(random() % 2001) - 1000);  // whole units, as the editor makes
    for (;;) {
        const float value = FloatFromBits(static_cast<uint32_t>(random()));
        // Patterns with all exponent bits set are infinities or NaNs, so they are drawn again.
        if (std::isfinite(value)) return value;
    }
}

// A full model of random triangles and quadrilaterals, every colour byte among them,
// with the meaningless fourth slot of each triangle zero (no face carries it).
void FillRandomModel(uint32_t seed) {
    std::mt19937 random(seed);
    // The loop writes only vertexCount[i] slots, so a triangle's fourth slot keeps what ClearModel
    // left there.
    ClearModel();
    polygonCount = MAX_POLYGONS;
    for (int i = 0; i < MAX_POLYGONS; ++i) {
        vertexCount[i] = static_cast<uint8_t>(3 + random() % 2);
        colour[i] = static_cast<uint8_t>(i < 256 ? i : random() % 256);
        for (int k = 0; k < vertexCount[i]; ++k) {
            coordX[4 * i + k] = RandomCoordinate(random);
            coordY[4 * i + k] = RandomCoordinate(random);
            coordZ[4 * i + k] = RandomCoordinate(random);
        }
        // The first match is i = 1, so i - 1 is never negative. For i = 8, slot 29 is copied to
        // slot 32; slot 29 is filled because a polygon has at least three corners.
        if (i % 7 == 1) {  // a corner shared with the polygon before
            coordX[4 * i] = coordX[4 * (i - 1) + 1];
            coordY[4 * i] = coordY[4 * (i - 1) + 1];
            coordZ[4 * i] = coordZ[4 * (i - 1) + 1];
        }
    }
}

TEST(RoundTrip, ExportThenImportGivesBackTheSameFileByteForByte) {
    LoadColourRamps();
    const std::filesystem::path folder = FreshFolder("round_trip");
    for (const uint32_t seed : {1u, 2u, 3u}) {
        FillRandomModel(seed);
        const std::vector<uint8_t> before = EncodeModel();

        ObjExport exported;
        BuildObjExport(PaletteShadow, "model.mtl", "MODEL.ZMD", exported);
        ASSERT_TRUE(exported.warnings.empty());
        WriteTestFile(folder / "model.obj", exported.obj);
        WriteTestFile(folder / "model.mtl", exported.mtl);

        ModelImport imported;
        std::string error;
        // Default settings ask for scale 1 and no centring, flip, ramp or shading, so coordinates
        // and colours have to come back unchanged.
        ASSERT_TRUE(ImportObjText(ReadTestFile(folder / "model.obj"), (folder / "model.obj").string(), ImportSettings{},
                                  PaletteShadow, imported, error))
            << error;
        EXPECT_TRUE(imported.warnings.empty());
        ASSERT_EQ(imported.polygons.size(), static_cast<size_t>(MAX_POLYGONS));

        ASSERT_TRUE(StoreImportedModel(imported));
        const std::vector<uint8_t> after = EncodeModel();
        // The sizes must agree first, since the loop below indexes before by the length of after.
        ASSERT_EQ(after.size(), before.size());
        size_t firstDifference = 0;
        while (firstDifference < after.size() && after[firstDifference] == before[firstDifference]) ++firstDifference;
        EXPECT_EQ(firstDifference, after.size()) << "seed " << seed << ": first differing byte";
    }
}

}  // namespace
