// The program showing a model: at start-up from the camera's starting place, after
// the camera is turned with the left button, and after it is brought close enough
// that part of the model lies behind the eye. Each frame is compared byte for byte.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "model/model.h"
#include "editor/core/model_file.h"
#include "editor/script/tests/script_runner.h"

using model::ClearModel;
using model::EncodeModel;

namespace {

struct Corner {
    float x, y, z;
};

void AddPolygon(std::initializer_list<Corner> corners, uint8_t fill) {
    const int first = SLOTS_PER_POLYGON * polygonCount;
    int k = 0;
    for (const Corner& c : corners) {
        coordX[first + k] = c.x;
        coordY[first + k] = c.y;
        coordZ[first + k] = c.z;
        ++k;
    }
    vertexCount[polygonCount] = static_cast<uint8_t>(k);
    colour[polygonCount] = fill;
    ++polygonCount;
}

// A ground square reaching far past the window on every side, a box standing on it
// (world +Y is down, so its top is at y = -20) with one colour per face, and a tall
// triangle whose tip lies above the top of the window.
std::vector<uint8_t> SceneModel() {
    ClearModel();
    AddPolygon({{-250, 20, -250}, {250, 20, -250}, {250, 20, 250}, {-250, 20, 250}}, 8);
    AddPolygon({{-30, -20, 30}, {30, -20, 30}, {30, 20, 30}, {-30, 20, 30}}, 100);      // back
    AddPolygon({{-30, -20, -30}, {-30, -20, 30}, {-30, 20, 30}, {-30, 20, -30}}, 150);  // left
    AddPolygon({{30, -20, -30}, {30, -20, 30}, {30, 20, 30}, {30, 20, -30}}, 220);      // right
    AddPolygon({{-30, -20, -30}, {30, -20, -30}, {30, -20, 30}, {-30, -20, 30}}, 60);   // top
    AddPolygon({{-30, -20, -30}, {30, -20, -30}, {30, 20, -30}, {-30, 20, -30}}, 40);   // front
    AddPolygon({{-150, -200, 40}, {-100, -200, 40}, {-125, 20, 40}}, 175);
    const std::vector<uint8_t> bytes = EncodeModel();
    ClearModel();
    return bytes;
}

TEST(ModelView, StartUpTurnedAndClose) {
    const std::string script =
        "frame\n"
        "raw model_view_start.raw\n"
        "mouse 40 -30 1\n"  // left button: yaw -40, pitch +30
        "frame\n"
        "raw model_view_turned.raw\n"
        "mouse 0 -220 2\n"  // right button: 220 units closer, the eye 80 from the box's centre
        "frame\n"
        "raw model_view_close.raw\n";
    const script_runner::ScriptRun run = script_runner::RunScript(script, SceneModel());
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput;
    EXPECT_EQ(run.errorOutput, "");
    for (const char* name : {"model_view_start.raw", "model_view_turned.raw", "model_view_close.raw"})
        script_runner::ExpectMatchesGolden(run.File(name), name);
}

}  // namespace
