/*
 * Checks that the polygons in the shared model arrays become a binary glTF file that other code
 * can read back unchanged. Each test loads the colour ramps, fills the arrays and calls
 * BuildGlbExport, which hands back the bytes together with its counts and warnings. The bytes then
 * go to the Open Asset Import Library, to a glTF validator, or through ReadAssetFile and
 * BuildModelImport. The expected corners are taken from the same arrays, so these must not be
 * refilled between the export and the comparison. Coordinates are compared by their bits, which
 * tells -0.0 from 0.0 and shows the smallest rounding.
 */
#include <gtest/gtest.h>

#include <assimp/GltfMaterial.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "display/palette.h"
#include "model/model.h"
#include "zmdtool/formats/asset_import.h"
#include "zmdtool/formats/glb_export.h"
#include "zmdtool/mesh/model_import.h"
#include "zmdtool/mesh/palette_match.h"
#include "zmdtool/tests/gltf_validator.h"
#include "zmdtool/tests/golden.h"
#include "zmdtool/tests/model_fixture.h"

using display::LoadColourRamps;
using zmdtool::AssetRead;
using zmdtool::BuildGlbExport;
using zmdtool::BuildModelImport;
using zmdtool::DiffuseColour;
using zmdtool::DisplayToLinear;
using zmdtool::ExpectValidGltf;
using zmdtool::FillModel;
using zmdtool::FloatBits;
using zmdtool::FreshFolder;
using zmdtool::GlbExport;
using zmdtool::ImportedPolygon;
using zmdtool::ImportSettings;
using zmdtool::ModelImport;
using zmdtool::PaletteEntryColour;
using zmdtool::ReadAssetFile;
using zmdtool::SourceMesh;
using zmdtool::WriteTestFile;

namespace {

// The written file read back by another reader, the Open Asset Import Library,
// which makes one mesh of each primitive.
TEST(GlbExport, EveryColourIsAnUnlitMaterialAndEveryPolygonKeepsItsCornersInOrder) {
    LoadColourRamps();
    // The fourth corner (7, 7, 7) of polygon 1 lies beyond its count of 3 and must not reach the
    // file. Polygon 3 mixes very small and very large values with a negative zero, to show that
    // nothing is rounded or normalised.
    FillModel({
        {4, 63, {{0, 0, 0}, {30, 0, 0}, {30, 30, 0}, {0, 30, 0}}},
        {3, 200, {{0, 0, 0}, {30, 0, 0}, {0, 0, 30}, {7, 7, 7}}},
        {2, 63, {{1, 1, 1}, {2, 2, 2}, {0, 0, 0}, {0, 0, 0}}},  // no triangle holds it
        {3, 63, {{-5, 0.1f, 1e-7f}, {-1e6f, 2, 3}, {4, -0.0f, 6}, {0, 0, 0}}},
        {3, 64, {{1, 2, 3}, {4, 5, 6}, {7, 8, 10}, {0, 0, 0}}},
    });
    GlbExport result;
    std::string error;
    ASSERT_TRUE(BuildGlbExport(PaletteShadow, "MODEL.ZMD", result, error)) << error;
    EXPECT_EQ(result.polygons, 4);
    // A polygon of n corners gives n - 2 triangles: 2 for the quadrilateral and 1 for each of the
    // three triangles.
    EXPECT_EQ(result.triangles, 5);
    EXPECT_EQ(result.materials, 3);
    ASSERT_EQ(result.warnings.size(), 1u);
    // The message counts polygons from 0, as the arrays do.
    EXPECT_EQ(result.warnings[0], "polygon 2 has 2 corners; left out");
    ASSERT_GE(result.bytes.size(), 12u);
    EXPECT_EQ(result.bytes.substr(0, 4), "glTF");
    EXPECT_NE(result.bytes.find("\"extensionsUsed\":[\"KHR_materials_unlit\"]"), std::string::npos);

    Assimp::Importer importer;
    // The scene belongs to the importer and is gone when the importer is. Validation is the only
    // step asked for: joining or sorting vertices would break the comparison of corners by
    // position below. The "glb" hint names the format, as there is no file name to tell it from.
    const aiScene* scene =
        importer.ReadFileFromMemory(result.bytes.data(), result.bytes.size(), aiProcess_ValidateDataStructure, "glb");
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    ASSERT_EQ(scene->mNumMeshes, 3u);
    // Colours in ascending order: 63 (polygons 0 and 3), 64 (polygon 4), 200 (polygon 1).
    const int polygonsOf[3][2] = {{0, 3}, {4, -1}, {1, -1}};
    // Entry m here and row m of polygonsOf describe the same mesh; -1 fills the row of a colour
    // that has one polygon.
    const uint8_t colours[3] = {63, 64, 200};
    for (unsigned m = 0; m < 3; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        const aiMaterial* material = scene->mMaterials[mesh->mMaterialIndex];
        aiString name;
        material->Get(AI_MATKEY_NAME, name);
        char expectedName[16];
        std::snprintf(expectedName, sizeof expectedName, "colour_%03d", colours[m]);
        EXPECT_STREQ(name.C_Str(), expectedName);
        int shading = 0;
        EXPECT_EQ(material->Get(AI_MATKEY_SHADING_MODEL, shading), aiReturn_SUCCESS);
        EXPECT_EQ(shading, aiShadingMode_Unlit);
        aiColor4D base;
        ASSERT_EQ(material->Get(AI_MATKEY_BASE_COLOR, base), aiReturn_SUCCESS);
        const DiffuseColour display = PaletteEntryColour(PaletteShadow, colours[m]);
        // glTF keeps the base colour in linear light while the palette holds display values, so
        // the expected value is converted first.
        EXPECT_NEAR(base.r, DisplayToLinear(display.red), 1e-6);
        EXPECT_NEAR(base.g, DisplayToLinear(display.green), 1e-6);
        EXPECT_NEAR(base.b, DisplayToLinear(display.blue), 1e-6);
        // The corners of its polygons, one after the other, exactly.
        unsigned v = 0;
        unsigned faces = 0;
        for (const int polygon : polygonsOf[m]) {
            if (polygon < 0) continue;
            // v and faces run on through all polygons of the mesh. For colour 63, polygon 0 takes
            // vertices 0 to 3 and polygon 3 takes 4 to 6, so the latter's triangle is 4 5 6.
            const unsigned first = v;
            for (int k = 0; k < vertexCount[polygon]; ++k, ++v) {
                ASSERT_LT(v, mesh->mNumVertices);
                // Each polygon owns SLOTS_PER_POLYGON slots however many corners it uses, so the
                // slot cannot be found by adding up corner counts.
                const int slot = SLOTS_PER_POLYGON * polygon + k;
                EXPECT_EQ(FloatBits(mesh->mVertices[v].x), FloatBits(coordX[slot])) << polygon << "." << k;
                EXPECT_EQ(FloatBits(mesh->mVertices[v].y), FloatBits(coordY[slot])) << polygon << "." << k;
                EXPECT_EQ(FloatBits(mesh->mVertices[v].z), FloatBits(coordZ[slot])) << polygon << "." << k;
            }
            // Triangles 0 1 2 (and 0 2 3) of the polygon's corners.
            for (int t = 0; t + 2 < vertexCount[polygon]; ++t, ++faces) {
                ASSERT_LT(faces, mesh->mNumFaces);
                const aiFace& face = mesh->mFaces[faces];
                ASSERT_EQ(face.mNumIndices, 3u);
                EXPECT_EQ(face.mIndices[0], first);
                EXPECT_EQ(face.mIndices[1], first + 1 + t);
                EXPECT_EQ(face.mIndices[2], first + 2 + t);
            }
        }
        // With the loops done, equal totals show that the mesh holds no extra vertex or triangle.
        EXPECT_EQ(mesh->mNumVertices, v);
        EXPECT_EQ(mesh->mNumFaces, faces);
    }
}

// The validator is the point here: glTF lets a file leave out its list of meshes but does not
// allow an empty one.
TEST(GlbExport, AnEmptyModelGivesAValidFileWithoutMeshes) {
    LoadColourRamps();
    FillModel({});
    GlbExport result;
    std::string error;
    ASSERT_TRUE(BuildGlbExport(PaletteShadow, "EMPTY.ZMD", result, error)) << error;
    EXPECT_EQ(result.polygons, 0);
    EXPECT_EQ(result.bytes.substr(0, 4), "glTF");
    const std::filesystem::path folder = FreshFolder("glb_empty");
    WriteTestFile(folder / "empty.glb", result.bytes);
    ExpectValidGltf(folder / "empty.glb");
}

TEST(GlbExport, ImportedAgainItGivesBackEveryCornerAndColour) {
    LoadColourRamps();
    FillModel({
        {4, 63, {{0, 0, 0}, {30, 0, 0}, {30, 30, 0}, {0, 30, 0}}},
        {3, 200, {{0, 0, 0}, {30, 0, 0}, {0, 0, 30}, {7, 7, 7}}},
        {3, 64, {{1, 2, 3}, {4, 5, 6}, {7, 8, 10}, {0, 0, 0}}},  // black, as entry 0 is too
    });
    GlbExport result;
    std::string error;
    ASSERT_TRUE(BuildGlbExport(PaletteShadow, "MODEL.ZMD", result, error)) << error;
    const std::filesystem::path folder = FreshFolder("glb_back");
    WriteTestFile(folder / "m.glb", result.bytes);
    ExpectValidGltf(folder / "m.glb");
    SourceMesh mesh;
    ASSERT_EQ(ReadAssetFile((folder / "m.glb").string(), mesh, error), AssetRead::Read) << error;
    ModelImport imported;
    // The default settings must leave these coordinates as they are, or the comparison of bits
    // below fails.
    ASSERT_TRUE(BuildModelImport(mesh, "m.glb", ImportSettings{}, PaletteShadow, imported, error)) << error;
    // Sorted by colour; the quadrilateral's two triangles join again into it, its
    // corners in their cyclic order (starting at any one of them).
    const int polygons[3] = {0, 2, 1};
    // The colours 63, 200 and 64 sort to 63, 64 and 200, which are polygons 0, 2 and 1.
    ASSERT_EQ(imported.polygons.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const ImportedPolygon& p = imported.polygons[i];
        const int n = vertexCount[polygons[i]];
        ASSERT_EQ(p.count, n) << i;
        EXPECT_EQ(p.colour, colour[polygons[i]]) << i;
        const int base = SLOTS_PER_POLYGON * polygons[i];
        int start = 0;
        // If no corner matches, start ends at n; the remainder below then brings it back to corner
        // 0, so the comparisons fail without leaving the polygon's slots.
        while (start < n &&
               (coordX[base + start] != p.x[0] || coordY[base + start] != p.y[0] || coordZ[base + start] != p.z[0])) {
            ++start;
        }
        for (int k = 0; k < n; ++k) {
            // With n = 4 and start = 2 the corners are compared with 2, 3, 0, 1. A polygon that
            // came back with its winding reversed would not match.
            const int slot = base + (start + k) % n;
            EXPECT_EQ(FloatBits(p.x[k]), FloatBits(coordX[slot])) << i << "." << k;
            EXPECT_EQ(FloatBits(p.y[k]), FloatBits(coordY[slot])) << i << "." << k;
            EXPECT_EQ(FloatBits(p.z[k]), FloatBits(coordZ[slot])) << i << "." << k;
        }
    }
}

}  // namespace
