// --order back-to-front as a person checks it: real models imported with it,
// rendered by zmdtool at the view they were ordered for, and the frame compared
// with a depth-buffered picture of the same polygons (zmdtool/tests/depth_reference.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/model.h"
#include "model/model_codec.h"
#include "testsupport/child_process.h"
#include "testsupport/rgb_png.h"
#include "testsupport/sanitized.h"
#include "zmdtool/cli/tests/run_program.h"
#include "zmdtool/tests/depth_reference.h"
#include "zmdtool/tests/golden.h"

using model::ClearModel;
using model::DecodeModel;
using zmdtool::FreshFolder;
using zmdtool::ProgramResult;
using zmdtool::ReadTestFile;
using zmdtool::RunProgram;
using zmdtool::WriteTestFile;

namespace {

namespace fs = std::filesystem;

const fs::path MODELS = "/usr/share/assimp/models";
const fs::path BLENDER = fs::path(QUORIN_SOURCE_DIR) / "zmdtool/tests/fixtures/blender";

// The share of the model's pixels that the frame of zmdtool render shows other
// than the depth-buffered picture, for the model file M.ZMD in folder, at the
// editor's start camera turned by yaw and pitch.
double DepartureOfModel(const fs::path& folder, float yaw, float pitch) {
    ProgramResult r = RunProgram(folder, ZMDTOOL_PROGRAM,
                                 {"render", "M.ZMD", "m.png", "--yaw", std::to_string(yaw), "--pitch",
                                  std::to_string(pitch), "--distance", "300", "--origin", "0,0,0"});
    EXPECT_EQ(r.status, 0) << r.err;
    rgb_png::Picture picture;
    EXPECT_TRUE(rgb_png::Read((folder / "m.png").string(), picture));
    const std::string bytes = ReadTestFile(folder / "M.ZMD");
    ClearModel();
    DecodeModel(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const depth_reference::Comparison c = depth_reference::Compare(picture.rgb, yaw, pitch, 300.0f);
    EXPECT_GT(c.modelPixels, 2000) << "the model fills the start view";
    return c.Share();
}

// The same for the model imported with options.
double DepartureShare(const fs::path& source, const std::vector<std::string>& options, float yaw, float pitch,
                      const std::string& name) {
    const fs::path folder = FreshFolder("order_" + name);
    std::vector<std::string> args = {"import", source.string(), "M.ZMD", "--order", "back-to-front"};
    args.insert(args.end(), options.begin(), options.end());
    if (yaw != 0.0f || pitch != 0.0f) {
        args.insert(args.end(), {"--view", std::to_string(yaw) + "," + std::to_string(pitch)});
    }
    ProgramResult r = RunProgram(folder, ZMDTOOL_PROGRAM, args);
    EXPECT_EQ(r.status, 0) << r.err;
    return DepartureOfModel(folder, yaw, pitch);
}

TEST(DrawingOrder, TheFrameMatchesADepthBufferedPictureOfTheSamePolygons) {
    ASSERT_TRUE(fs::exists(MODELS)) << "assimp-testmodels is not installed (scripts/setup installs it)";
    struct Case {
        fs::path source;
        std::vector<std::string> options;
        float yaw, pitch;
    };
    const Case cases[] = {
        // Blender's monkey in two materials: a dark sliver of the far side showed
        // over a face at the start view when the polygons were sorted by centroid.
        {BLENDER / "monkey-two-materials.glb", {"--flip-y", "--shade"}, 0.0f, 0.0f},
        {BLENDER / "monkey-two-materials.glb", {"--flip-y", "--shade"}, 30.0f, 20.0f},
        {BLENDER / "monkey.obj", {"--flip-y", "--shade"}, 0.0f, 0.0f},
        {BLENDER / "monkey.obj", {"--flip-y", "--shade"}, -140.0f, -30.0f},
        {MODELS / "PLY/Wuson.ply", {"--flip-y", "--shade"}, 0.0f, 0.0f},
        {MODELS / "PLY/Wuson.ply", {"--flip-y", "--shade"}, -35.0f, 20.0f},
        {MODELS / "OBJ/spider.obj", {"--flip-y", "--shade"}, 0.0f, 0.0f},
        {MODELS / "Collada/duck.dae", {"--flip-y", "--shade"}, 0.0f, 0.0f},
        {MODELS / "3DS/fels.3ds", {"--shade"}, 0.0f, 0.0f},
        {MODELS / "glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb", {"--flip-y", "--shade"}, 0.0f, 0.0f},
        {MODELS / "glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb", {"--flip-y", "--shade"}, 60.0f, 30.0f},
    };
    for (const Case& c : cases) {
        const std::string name =
            c.source.stem().string() + "_" + std::to_string(int(c.yaw)) + "_" + std::to_string(int(c.pitch));
        SCOPED_TRACE(name);
        const double share = DepartureShare(c.source, c.options, c.yaw, c.pitch, name);
        EXPECT_LT(share, 0.005);
        std::printf("%s: %.3f%% of the model's pixels differ\n", name.c_str(), 100.0 * share);
    }
}

// A model whose every polygon covers the whole view, 300 deep: ordering it
// takes memory for the frame and the pairs of polygons, not for every pixel of
// every polygon (490 MB, which ended the program with std::bad_alloc under the
// limit), and the nearest square is the one the frame shows.
TEST(DrawingOrder, ManyPolygonsOverEveryPixelAreOrderedInLittleMemory) {
    const fs::path folder = FreshFolder("order_stack");
    std::string obj = "mtllib stack.mtl\n", faces;
    const int squares = 300;
    for (int i = 0; i < squares; ++i) {
        const std::string z = std::to_string(-50.0 + 0.1 * i);
        obj += "v -500 -500 " + z + "\nv 500 -500 " + z + "\nv 500 500 " + z + "\nv -500 500 " + z + "\n";
        const int b = 4 * i + 1;
        faces += std::string("usemtl ") + (i % 2 ? "red" : "blue") + "\nf " + std::to_string(b) + " " +
                 std::to_string(b + 1) + " " + std::to_string(b + 2) + " " + std::to_string(b + 3) + "\n";
    }
    WriteTestFile(folder / "stack.obj", obj + faces);
    WriteTestFile(folder / "stack.mtl", "newmtl red\nKd 0.8 0.05 0.05\nnewmtl blue\nKd 0.05 0.05 0.8\n");

    childproc::Options o;
    o.argv = {ZMDTOOL_PROGRAM, "import", "stack.obj", "M.ZMD", "--scale", "1", "--order", "back-to-front"};
    o.folder = folder;
    // A sanitizer's shadow memory needs far more address space than the limit.
    o.addressSpaceLimit = testsupport::SANITIZED ? -1 : int64_t(256) << 20;
    const childproc::Result r = childproc::Run(o);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("M.ZMD: 300 polygons"), std::string::npos) << r.out;
    EXPECT_EQ(DepartureOfModel(folder, 0.0f, 0.0f), 0.0);
}

}  // namespace
