// Up and front from the file: a ship made in Blender, with marks on its top, its
// right side and its front, lands in the editor upright (top towards -Y), facing
// the start camera (front towards -Z) and not mirrored (its right side towards -X,
// the viewer's left), its faces still wound outward, through every format; and a
// .glb and an OBJ go back out Y-up as Blender wrote them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "model/model.h"
#include "model/model_codec.h"
#include "zmdtool/cli/tests/run_program.h"
#include "zmdtool/formats/gltf_import.h"
#include "zmdtool/formats/obj_import.h"
#include "zmdtool/formats/source_axes.h"
#include "zmdtool/tests/gltf_validator.h"
#include "zmdtool/tests/golden.h"
#include "zmdtool/tests/model_fixture.h"

using model::ClearModel;
using model::DecodeModel;
using zmdtool::ExpectValidGltf;
using zmdtool::FreshFolder;
using zmdtool::ProgramResult;
using zmdtool::ReadObjText;
using zmdtool::ReadTestFile;
using zmdtool::RunProgram;
using zmdtool::SourceMesh;

namespace {

namespace fs = std::filesystem;

const fs::path BLENDER = fs::path(QUORIN_SOURCE_DIR) / "zmdtool/tests/fixtures/blender";

struct Box {
    std::array<double, 3> low{INFINITY, INFINITY, INFINITY};
    std::array<double, 3> high{-INFINITY, -INFINITY, -INFINITY};
    double volume = 0.0;  // signed: > 0 when the faces are wound outward
};

// The box and signed volume of the model file at path, after scaling by scale.
Box ModelBox(const fs::path& path, double scale) {
    const std::string bytes = ReadTestFile(path);
    ClearModel();
    DecodeModel(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    Box box;
    for (int i = 0; i < polygonCount; ++i) {
        std::vector<std::array<double, 3>> p;
        for (int k = 0; k < vertexCount[i]; ++k) {
            const int s = SLOTS_PER_POLYGON * i + k;
            p.push_back({coordX[s] * scale, coordY[s] * scale, coordZ[s] * scale});
            for (int a = 0; a < 3; ++a) {
                box.low[a] = std::min(box.low[a], p.back()[a]);
                box.high[a] = std::max(box.high[a], p.back()[a]);
            }
        }
        for (size_t k = 1; k + 1 < p.size(); ++k) {
            const auto &a = p[0], &b = p[k], &c = p[k + 1];
            box.volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                           a[2] * (b[0] * c[1] - b[1] * c[0])) /
                          6.0;
        }
    }
    return box;
}

// The box of a source mesh's positions (its volume left at 0).
Box MeshBox(const SourceMesh& mesh) {
    Box box;
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        box.low[i % 3] = std::min<double>(box.low[i % 3], mesh.positions[i]);
        box.high[i % 3] = std::max<double>(box.high[i % 3], mesh.positions[i]);
    }
    return box;
}

void ExpectBox(const Box& box, const std::array<double, 3>& low, const std::array<double, 3>& high) {
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(box.low[a], low[a], 1e-4) << "axis " << a;
        EXPECT_NEAR(box.high[a], high[a], 1e-4) << "axis " << a;
    }
}

// In the editor: top -Y, right -X, front -Z, each mark 2.25 from the centre.
const std::array<double, 3> EDITOR_LOW = {-2.25, -2.25, -2.25};
const std::array<double, 3> EDITOR_HIGH = {1, 1, 1};

TEST(Axes, ABlenderShipLandsUprightFacingTheCameraAndNotMirroredThroughEveryFormat) {
    struct Case {
        const char* file;
        std::vector<std::string> options;
        double scale;  // Blender's FBX is in centimetres
    };
    const Case cases[] = {
        {"marked.glb", {}, 1.0},
        {"marked.fbx", {}, 0.01},
        {"marked.dae", {}, 1.0},
        {"marked.stl", {}, 1.0},
        {"marked.ply", {}, 1.0},
        {"marked.obj", {}, 1.0},  // Y-up by default, as Blender writes OBJ
        {"marked.obj", {"--up", "y"}, 1.0},
        {"marked.stl", {"--up", "z"}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path folder = FreshFolder(std::string("axes-") + c.file);
        fs::copy_file(BLENDER / c.file, folder / c.file);
        // --scale 1: at the size the file holds, not fitted to the start view.
        std::vector<std::string> args = {"import", c.file, "OUT.ZMD", "--scale", "1"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProgramResult r = RunProgram(folder, ZMDTOOL_PROGRAM, args);
        ASSERT_EQ(r.status, 0) << r.err;
        const Box box = ModelBox(folder / "OUT.ZMD", c.scale);
        ExpectBox(box, EDITOR_LOW, EDITOR_HIGH);
        EXPECT_GT(box.volume, 0.0);
    }
}

TEST(Axes, UpSaysWhichAxisIsUpAndFlipYStillMirrorsWithoutATurn) {
    const fs::path folder = FreshFolder("axes-options");
    fs::copy_file(BLENDER / "marked.stl", folder / "marked.stl");
    fs::copy_file(BLENDER / "marked.glb", folder / "marked.glb");
    fs::copy_file(BLENDER / "marked.obj", folder / "marked.obj");
    fs::copy_file(BLENDER / "marked.mtl", folder / "marked.mtl");
    struct Case {
        std::vector<std::string> args;
        std::array<double, 3> low, high;
    };
    // Blender's own axes: top +Z, right -X, front -Y.
    const Case cases[] = {
        {{"import", "marked.stl", "OUT.ZMD", "--scale", "1", "--up", "-y"},
         {-2.25, -2.25, -1},
         {1, 1, 2.25}},  // as the file holds it
        {{"import", "marked.stl", "OUT.ZMD", "--scale", "1", "--up", "y"},
         {-2.25, -1, -2.25},
         {1, 2.25, 1}},  // taken as Y up
        {{"import", "marked.stl", "OUT.ZMD", "--scale", "1", "--flip-y"},
         {-2.25, -1, -1},
         {1, 2.25, 2.25}},  // Y mirrored
        // Blender's OBJ: top +Y, right -X, front +Z; --up overrides OBJ's Y-up.
        {{"import", "marked.obj", "OUT.ZMD", "--scale", "1", "--up", "-y"},
         {-2.25, -1, -1},
         {1, 2.25, 2.25}},  // as the file holds it
        {{"import", "marked.obj", "OUT.ZMD", "--scale", "1", "--flip-y"},
         {-2.25, -2.25, -1},
         {1, 1, 2.25}},  // Y mirrored, no turn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args[5]);
        const ProgramResult r = RunProgram(folder, ZMDTOOL_PROGRAM, c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        const Box box = ModelBox(folder / "OUT.ZMD", 1.0);
        ExpectBox(box, c.low, c.high);
        EXPECT_GT(box.volume, 0.0);
    }
    const ProgramResult r =
        RunProgram(folder, ZMDTOOL_PROGRAM, {"import", "marked.glb", "G.ZMD", "--scale", "1", "--up", "z"});
    EXPECT_NE(r.err.find("zmdtool: warning: marked.glb: the file has axes of its own; --up is not used\n"),
              std::string::npos)
        << r.err;
    ExpectBox(ModelBox(folder / "G.ZMD", 1.0), EDITOR_LOW, EDITOR_HIGH);
}

TEST(Axes, AGlbGoesBackOutInGltfsAxesAsBlenderWroteIt) {
    const fs::path folder = FreshFolder("axes-back");
    fs::copy_file(BLENDER / "marked.glb", folder / "marked.glb");
    ASSERT_EQ(RunProgram(folder, ZMDTOOL_PROGRAM, {"import", "marked.glb", "M.ZMD", "--scale", "1"}).status, 0);
    ASSERT_EQ(RunProgram(folder, ZMDTOOL_PROGRAM, {"export", "M.ZMD", "back.glb"}).status, 0);
    ExpectValidGltf(folder / "back.glb");
    SourceMesh blender, back;
    std::string reason;
    ASSERT_TRUE(zmdtool::ReadGltfFile((folder / "marked.glb").string(), blender, reason)) << reason;
    ASSERT_TRUE(zmdtool::ReadGltfFile((folder / "back.glb").string(), back, reason)) << reason;
    const Box want = MeshBox(blender);
    ExpectBox(MeshBox(back), want.low, want.high);
    EXPECT_NEAR(want.high[1], 2.25, 1e-4);  // glTF: the top towards +Y
}

TEST(Axes, AnObjGoesBackOutYUpAsBlenderWroteIt) {
    const fs::path folder = FreshFolder("axes-back-obj");
    fs::copy_file(BLENDER / "marked.obj", folder / "marked.obj");
    fs::copy_file(BLENDER / "marked.mtl", folder / "marked.mtl");
    ASSERT_EQ(RunProgram(folder, ZMDTOOL_PROGRAM, {"import", "marked.obj", "M.ZMD", "--scale", "1"}).status, 0);
    ASSERT_EQ(RunProgram(folder, ZMDTOOL_PROGRAM, {"export", "M.ZMD", "back.obj"}).status, 0);
    SourceMesh blender, back;
    std::string error;
    ASSERT_TRUE(ReadObjText(ReadTestFile(folder / "marked.obj"), (folder / "marked.obj").string(), blender, error))
        << error;
    ASSERT_TRUE(ReadObjText(ReadTestFile(folder / "back.obj"), (folder / "back.obj").string(), back, error)) << error;
    const Box want = MeshBox(blender);
    ExpectBox(MeshBox(back), want.low, want.high);
    EXPECT_NEAR(want.high[1], 2.25, 1e-4);  // the top towards +Y
    EXPECT_NEAR(want.high[2], 2.25, 1e-4);  // the front towards +Z
    // Imported again with no axis option, the export gives the same model file.
    ASSERT_EQ(RunProgram(folder, ZMDTOOL_PROGRAM, {"import", "back.obj", "B.ZMD", "--scale", "1"}).status, 0);
    EXPECT_EQ(ReadTestFile(folder / "B.ZMD"), ReadTestFile(folder / "M.ZMD"));
}

}  // namespace

namespace {

TEST(Axes, UpTakesTheFourAxesOfTheCommandLine) {
    zmdtool::Axis up = zmdtool::Axis::PlusX;
    const std::pair<const char*, zmdtool::Axis> good[] = {{"y", zmdtool::Axis::PlusY},
                                                          {"-y", zmdtool::Axis::MinusY},
                                                          {"z", zmdtool::Axis::PlusZ},
                                                          {"-z", zmdtool::Axis::MinusZ}};
    for (const auto& [text, axis] : good) {
        EXPECT_TRUE(zmdtool::ParseUpAxis(text, up)) << text;
        EXPECT_EQ(up, axis) << text;
    }
    for (const char* bad : {"x", "-x", "Y", "+y", "", "yz"}) EXPECT_FALSE(zmdtool::ParseUpAxis(bad, up)) << bad;
    const fs::path folder = FreshFolder("axes-refused");
    const ProgramResult r = RunProgram(folder, ZMDTOOL_PROGRAM, {"import", "a.stl", "B.ZMD", "--up", "x"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("zmdtool: --up needs y, z, -y or -z, not 'x'\n", 0), 0u) << r.err;
}

}  // namespace
