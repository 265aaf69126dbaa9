// Real models of every common format, from Debian's assimp-testmodels: imported,
// fitted to the budget, rendered and compared with an independent projection of
// the source mesh, exported to glTF binary and OBJ and read back.
#include <gtest/gtest.h>

#include <assimp/GltfMaterial.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "model/model.h"
#include "model/model_codec.h"
#include "testsupport/source_view.h"
#include "zmdtool/mesh/model_import.h"
#include "zmdtool/tests/gltf_validator.h"
#include "zmdtool/tests/golden.h"
#include "testsupport/rgb_png.h"
#include "zmdtool/cli/tests/run_program.h"

using model::DecodeModel;
using zmdtool::ExpectValidGltf;
using zmdtool::FreshFolder;
using zmdtool::ProgramResult;
using zmdtool::ReadTestFile;
using zmdtool::RunProgram;
using zmdtool::StoredSignedVolume;

namespace {

namespace fs = std::filesystem;

const fs::path MODELS = "/usr/share/assimp/models";

struct RealModel {
    const char* file;  // under MODELS
    int32_t faces;     // faces as the file holds them
    bool closed;       // a closed surface: its signed volume has a meaning
};

// A selection of every format: the large ones are over the budget.
const RealModel REAL_MODELS[] = {
    {"OBJ/spider.obj", 1368, false},
    {"OBJ/concave_polygon.obj", 1, false},
    {"PLY/Wuson.ply", 3732, true},
    {"PLY/cube.ply", 6, true},
    {"STL/Spider_binary.stl", 1368, false},
    {"STL/sphereWithHole.stl", 285, false},
    {"OFF/Wuson.off", 3732, true},
    {"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", 12, true},
    {"glTF2/BoxTextured-glTF/BoxTextured.gltf", 12, true},
    {"FBX/spider.fbx", 1368, false},
    {"3DS/fels.3ds", 768, false},
    {"Collada/duck.dae", 2144, false},
    {"Collada/ConcavePolygon.dae", 1, false},
};

ProgramResult Zmdtool(const fs::path& folder, const std::vector<std::string>& args) {
    return RunProgram(folder, ZMDTOOL_PROGRAM, args);
}

double TriangleVolume(const std::vector<source_view::Triangle>& triangles) {
    double volume = 0.0;
    for (const auto& t : triangles) {
        const auto &a = t[0], &b = t[1], &c = t[2];
        volume += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                  a[2] * (b[0] * c[1] - b[1] * c[0]);
    }
    return volume / 6.0;
}

void LoadFile(const fs::path& path) {
    const std::string bytes = ReadTestFile(path);
    DecodeModel(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

struct Bounds {
    int left = 320, right = -1, top = 200, bottom = -1;
    int64_t area = 0;
    int64_t outline = 0;  // pixels outside the mask beside one inside it
};

Bounds BoundsOf(const std::vector<uint8_t>& mask) {
    Bounds b;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (!mask[y * 320 + x]) {
                const bool beside = (x > 0 && mask[y * 320 + x - 1]) || (x < 319 && mask[y * 320 + x + 1]) ||
                                    (y > 0 && mask[(y - 1) * 320 + x]) || (y < 199 && mask[(y + 1) * 320 + x]);
                b.outline += beside;
                continue;
            }
            ++b.area;
            b.left = std::min(b.left, x), b.right = std::max(b.right, x);
            b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
        }
    }
    return b;
}

TEST(RealModels, EveryFormatImportsFitsRendersLikeItsSourceAndComesBackOut) {
    ASSERT_TRUE(fs::exists(MODELS)) << "assimp-testmodels is not installed (scripts/setup installs it)";
    std::vector<fs::path> exported;  // the glTF binaries, for one run of the validator at the end
    for (const RealModel& model : REAL_MODELS) {
        SCOPED_TRACE(model.file);
        const fs::path source = MODELS / model.file;
        const fs::path folder = FreshFolder(std::string("real_") + fs::path(model.file).stem().string());
        ProgramResult r =
            Zmdtool(folder, {"import", source.string(), "M.ZMD", "--fit", "100", "--flip-y", "--colour", "32"});
        ASSERT_EQ(r.status, 0) << r.err;
        LoadFile(folder / "M.ZMD");
        ASSERT_GT(polygonCount, 0);
        ASSERT_LE(polygonCount, 1000);
        EXPECT_EQ(r.out.find("budget 1000: ") != std::string::npos, model.faces > 1000) << r.out;

        // Right side out: the volume keeps its sign through the mirroring.
        const std::vector<source_view::Triangle> plain = source_view::LoadTriangles(source.string(), 100.0, false);
        ASSERT_FALSE(plain.empty());
        if (model.closed) {
            const double sourceVolume = TriangleVolume(plain);
            const double imported = StoredSignedVolume();
            EXPECT_EQ(sourceVolume > 0.0, imported > 0.0) << sourceVolume << " became " << imported;
            EXPECT_NEAR(imported, sourceVolume, 0.1 * std::fabs(sourceVolume));
        }

        // The render against the source projected on its own.
        const source_view::Orbit camera{30.0, 20.0, 160.0};
        r = Zmdtool(folder, {"render", "M.ZMD", "m.png", "--yaw", "30", "--pitch", "20", "--distance", "160",
                             "--origin", "0,0,0"});
        ASSERT_EQ(r.status, 0) << r.err;
        rgb_png::Picture image;
        ASSERT_TRUE(rgb_png::Read((folder / "m.png").string(), image));
        std::vector<uint8_t> rendered(320 * 200, 0);
        for (size_t i = 0; i < rendered.size(); ++i) {
            rendered[i] = image.rgb[3 * i] != 0 || image.rgb[3 * i + 1] != 0 || image.rgb[3 * i + 2] != 0;
        }
        const Bounds got = BoundsOf(rendered);
        const Bounds want =
            BoundsOf(source_view::Silhouette(source_view::LoadTriangles(source.string(), 100.0, true), camera));
        ASSERT_GT(want.area, 200);
        // The two fill rules may differ by a pixel along the outline; the rest is
        // what the simplification changed.
        EXPECT_NEAR(static_cast<double>(got.area), static_cast<double>(want.area), 0.05 * want.area + want.outline);
        EXPECT_NEAR(got.left, want.left, 4);
        EXPECT_NEAR(got.right, want.right, 4);
        EXPECT_NEAR(got.top, want.top, 4);
        EXPECT_NEAR(got.bottom, want.bottom, 4);

        // Out as OBJ and in again at the size it has (--scale 1): the same file, bit for bit.
        r = Zmdtool(folder, {"export", "M.ZMD", "m.obj"});
        ASSERT_EQ(r.status, 0) << r.err;
        r = Zmdtool(folder, {"import", "m.obj", "BACK.ZMD", "--scale", "1"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadTestFile(folder / "BACK.ZMD"), ReadTestFile(folder / "M.ZMD"));

        // Out as glTF binary, read by the library: every polygon's triangles, its
        // corners where the model has them, one unlit material.
        r = Zmdtool(folder, {"export", "M.ZMD", "m.glb"});
        ASSERT_EQ(r.status, 0) << r.err;
        exported.push_back(folder / "m.glb");
        LoadFile(folder / "M.ZMD");
        int32_t triangles = 0;
        for (int i = 0; i < polygonCount; ++i) triangles += vertexCount[i] - 2;
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile((folder / "m.glb").string(), aiProcess_ValidateDataStructure);
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();
        ASSERT_EQ(scene->mNumMeshes, 1u);
        const aiMesh* mesh = scene->mMeshes[0];
        EXPECT_EQ(static_cast<int32_t>(mesh->mNumFaces), triangles);
        // The glTF's corners span the model's box, turned into glTF's axes (+Y up,
        // the front towards +Z: Y and Z negated).
        float low[3] = {INFINITY, INFINITY, INFINITY}, high[3] = {-INFINITY, -INFINITY, -INFINITY};
        float modelLow[3] = {INFINITY, INFINITY, INFINITY}, modelHigh[3] = {-INFINITY, -INFINITY, -INFINITY};
        for (int i = 0; i < polygonCount; ++i) {
            for (int k = 0; k < vertexCount[i]; ++k) {
                const int slot = SLOTS_PER_POLYGON * i + k;
                const float p[3] = {coordX[slot], coordY[slot], coordZ[slot]};
                for (int a = 0; a < 3; ++a)
                    modelLow[a] = std::min(modelLow[a], p[a]), modelHigh[a] = std::max(modelHigh[a], p[a]);
            }
        }
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            const float p[3] = {mesh->mVertices[v].x, mesh->mVertices[v].y, mesh->mVertices[v].z};
            for (int a = 0; a < 3; ++a) low[a] = std::min(low[a], p[a]), high[a] = std::max(high[a], p[a]);
        }
        EXPECT_EQ(low[0], modelLow[0]);
        EXPECT_EQ(high[0], modelHigh[0]);
        for (int a = 1; a < 3; ++a) {
            EXPECT_EQ(low[a], -modelHigh[a]);
            EXPECT_EQ(high[a], -modelLow[a]);
        }
        const aiMaterial* material = scene->mMaterials[mesh->mMaterialIndex];
        aiString name;
        material->Get(AI_MATKEY_NAME, name);
        EXPECT_STREQ(name.C_Str(), "colour_032");
        int shading = 0;
        material->Get(AI_MATKEY_SHADING_MODEL, shading);
        EXPECT_EQ(shading, aiShadingMode_Unlit);
    }
    ExpectValidGltf(exported);
}

// Colours from the sources themselves: a texture sampled over each face, vertex
// colours averaged over it.
TEST(RealModels, TexturesAndVertexColoursGiveTheColours) {
    struct Case {
        const char* file;
        int low, high;  // every colour byte within
        bool varied;    // not all one colour
    };
    const Case cases[] = {
        // The box's material is white; its texture, grey and green, darker: yellows below the brightest.
        {"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", 128, 190, true},
        // Blue vertices.
        {"PLY/float-color.ply", 192, 255, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path folder = FreshFolder(std::string("colours_") + fs::path(c.file).stem().string());
        const ProgramResult r = Zmdtool(folder, {"import", (MODELS / c.file).string(), "M.ZMD"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("no colour"), std::string::npos) << r.err;
        LoadFile(folder / "M.ZMD");
        bool varied = false;
        for (int i = 0; i < polygonCount; ++i) {
            EXPECT_GE(colour[i], c.low) << i;
            EXPECT_LE(colour[i], c.high) << i;
            varied = varied || colour[i] != colour[0];
        }
        EXPECT_EQ(varied, c.varied);
    }
}

}  // namespace
