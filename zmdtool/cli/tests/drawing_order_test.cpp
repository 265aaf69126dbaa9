// --order back-to-front as a person checks it: real models imported with it,
// rendered by zmdtool at the view they were ordered for, and the frame compared
// with a depth-buffered picture of the same polygons (zmdtool/tests/depth_reference.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/model.h"
#include "model/model_codec.h"
#include "testsupport/rgb_png.h"
#include "zmdtool/cli/tests/run_program.h"
#include "zmdtool/tests/depth_reference.h"
#include "zmdtool/tests/golden.h"

using model::ClearModel;
using model::DecodeModel;
using zmdtool::FreshFolder;
using zmdtool::ProgramResult;
using zmdtool::ReadTestFile;
using zmdtool::RunProgram;

namespace {

namespace fs = std::filesystem;

const fs::path MODELS = "/usr/share/assimp/models";
const fs::path BLENDER = fs::path(QUORIN_SOURCE_DIR) / "zmdtool/tests/fixtures/blender";

// The share of the model's pixels that the frame of zmdtool render shows other
// than the depth-buffered picture, for the model imported with options, at the
// editor's start camera turned by yaw and pitch.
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
    r = RunProgram(folder, ZMDTOOL_PROGRAM,
                   {"render", "M.ZMD", "m.png", "--yaw", std::to_string(yaw), "--pitch", std::to_string(pitch),
                    "--distance", "300", "--origin", "0,0,0"});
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

}  // namespace
