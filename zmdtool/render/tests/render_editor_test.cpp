#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/model.h"
#include "model/model_codec.h"
#include "testsupport/rgb_png.h"
#include "view3d/camera.h"
#include "zmdtool/tests/golden.h"
#include "zmdtool/tests/model_fixture.h"
#include "zmdtool/cli/tests/run_program.h"

using model::ClearModel;
using model::EncodeModel;
using zmdtool::FreshFolder;
using zmdtool::ProgramResult;
using zmdtool::RunProgram;
using zmdtool::TestCorner;
using zmdtool::TestPolygon;
using zmdtool::WriteTestFile;

namespace {

namespace fs = std::filesystem;

// A cube of side 2h at centre c: six quadrilaterals of colours c0 .. c0 + 5.
void AddCube(std::vector<TestPolygon>* polygons, TestCorner c, float h, uint8_t c0) {
    const TestCorner p[8] = {{c.x - h, c.y - h, c.z - h}, {c.x + h, c.y - h, c.z - h}, {c.x + h, c.y + h, c.z - h},
                             {c.x - h, c.y + h, c.z - h}, {c.x - h, c.y - h, c.z + h}, {c.x + h, c.y - h, c.z + h},
                             {c.x + h, c.y + h, c.z + h}, {c.x - h, c.y + h, c.z + h}};
    const int faces[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 5, 6, 2}};
    for (int f = 0; f < 6; ++f) {
        polygons->push_back(
            {4, static_cast<uint8_t>(c0 + f), {p[faces[f][0]], p[faces[f][1]], p[faces[f][2]], p[faces[f][3]]}});
    }
}

// A triangle larger than the view behind everything, cubes around the origin so
// that every camera of the cases sees some, one that reaches behind the eye, a polygon in the outline
// colour with a triangle over it, and a polygon of two corners.
void SaveSceneModel(const fs::path& path) {
    std::vector<TestPolygon> polygons;
    polygons.push_back({3, 40, {{-900, -600, 150}, {900, -600, 150}, {0, 700, 150}, {0, 0, 0}}});
    AddCube(&polygons, {0, 0, 80}, 20, 10);
    AddCube(&polygons, {-80, 10, 0}, 15, 70);
    AddCube(&polygons, {-57, -20, 57}, 12, 130);
    AddCube(&polygons, {57, 15, 57}, 18, 200);
    polygons.push_back({3, 100, {{-20, 10, -20}, {20, 10, 50}, {0, 30, 50}, {0, 0, 0}}});
    polygons.push_back({4, 255, {{-10, -30, 60}, {10, -30, 60}, {10, -10, 60}, {-10, -10, 60}}});
    polygons.push_back({3, 180, {{-15, -25, 55}, {5, -35, 55}, {0, -5, 55}, {0, 0, 0}}});
    polygons.push_back({2, 20, {{0, 0, 30}, {5, 5, 30}, {0, 0, 0}, {0, 0, 0}}});
    ClearModel();
    for (size_t i = 0; i < polygons.size(); ++i) {
        vertexCount[i] = polygons[i].count;
        colour[i] = polygons[i].colour;
        for (int k = 0; k < 4; ++k) {
            coordX[4 * i + k] = polygons[i].slots[k].x;
            coordY[4 * i + k] = polygons[i].slots[k].y;
            coordZ[4 * i + k] = polygons[i].slots[k].z;
        }
    }
    polygonCount = static_cast<int16_t>(polygons.size());
    const std::vector<uint8_t> bytes = EncodeModel();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct CameraCase {
    int yaw;  // whole degrees, as mouse motion turns the editor's camera
    int pitch;
    int distance;   // whole units, as mouse motion zooms
    int origin[3];  // multiples of 5, where the cursor can take the camera's origin
    int background;
};

// Cursor key presses that move the cursor by steps of 5 along one axis.
void AddCursorMoves(std::string* script, int steps, int plusKey, int minusKey) {
    for (int i = 0; i < (steps < 0 ? -steps : steps); ++i) {
        *script += "ext " + std::to_string(steps > 0 ? plusKey : minusKey) + "\nframe\n";
    }
}

void AddCursorMovesBy(std::string* script, const int* by) {
    AddCursorMoves(script, by[0] / 5, 77, 75);  // Right, Left: x
    AddCursorMoves(script, by[1] / 5, 80, 72);  // Down, Up: y
    AddCursorMoves(script, by[2] / 5, 73, 81);  // Page Up, Page Down: z
}

// Where the cursor is parked: 100 units behind the eye, on the steps of 5 the
// cursor keys make, so that its figure lies behind the near plane.
void ParkingPlace(const CameraCase& c, int* cursor) {
    const double r = 0.017453292519943295;
    const double forward[3] = {-std::sin(c.yaw * r) * std::cos(c.pitch * r), std::sin(c.pitch * r),
                               std::cos(c.yaw * r) * std::cos(c.pitch * r)};
    for (int a = 0; a < 3; ++a) {
        cursor[a] = c.origin[a] + 5 * static_cast<int>(std::lround(-forward[a] * (c.distance + 100) / 5.0));
    }
}

// The editor's screen after a script that takes the camera's origin to the cursor,
// parks the cursor behind the eye, zooms, turns the camera, moves the pointer into
// the corner and picks the background.
std::string EditorScript(const CameraCase& c) {
    std::string script;
    AddCursorMovesBy(&script, c.origin);
    script += "key 111\nframe\n";  // o: the camera's origin to the cursor
    int parked[3];
    ParkingPlace(c, parked);
    const int by[3] = {parked[0] - c.origin[0], parked[1] - c.origin[1], parked[2] - c.origin[2]};
    AddCursorMovesBy(&script, by);
    script += "mouse " + std::to_string(c.distance - 300) + " 0 2\nframe\n";
    script += "mouse " + std::to_string(-c.yaw) + " " + std::to_string(-c.pitch) + " 1\nframe\n";
    script += "mouse -400 -400 0\nframe\n";
    for (int i = 0; i < c.background; ++i) script += "key 122\nframe\n";  // z: next background
    return script + "frame\ndump editor.png\n";
}

TEST(RenderMatchesEditor, EveryPixelInsideTheViewWindowEqualsTheHeadlessEditorsFrame) {
    const fs::path folder = FreshFolder("render_editor");
    SaveSceneModel(folder / "FACETINE.ZMD");
    const CameraCase cases[] = {
        {0, 0, 0, {0, 0, 0}, 0},          {30, 20, 0, {0, 0, 0}, 0},       {-45, -15, 0, {0, 0, 0}, 2},
        {60, 10, 0, {0, 0, 0}, 4},        {0, 0, 300, {0, 0, 0}, 0},       {25, -10, 150, {10, -5, 20}, 1},
        {-120, 35, 220, {-15, 0, 40}, 3}, {200, -60, 90, {55, 15, 55}, 0},
    };
    for (const CameraCase& c : cases) {
        const std::string label = "yaw " + std::to_string(c.yaw) + " pitch " + std::to_string(c.pitch) + " distance " +
                                  std::to_string(c.distance);
        WriteTestFile(folder / "script.txt", EditorScript(c));
        const ProgramResult editor = RunProgram(folder, FACETINE_PROGRAM, {"--headless", "--script", "script.txt"});
        ASSERT_EQ(editor.status, 0) << label << ": " << editor.err;
        const std::string origin =
            std::to_string(c.origin[0]) + "," + std::to_string(c.origin[1]) + "," + std::to_string(c.origin[2]);
        const ProgramResult render =
            RunProgram(folder, ZMDTOOL_PROGRAM,
                       {"render", "FACETINE.ZMD", "zmdtool.png", "--yaw", std::to_string(c.yaw), "--pitch",
                        std::to_string(c.pitch), "--distance", std::to_string(c.distance), "--origin", origin,
                        "--background", std::to_string(c.background)});
        ASSERT_EQ(render.status, 0) << label << ": " << render.err;

        rgb_png::Picture fromEditor, fromTool;
        ASSERT_TRUE(rgb_png::Read((folder / "editor.png").string(), fromEditor)) << label;
        ASSERT_TRUE(rgb_png::Read((folder / "zmdtool.png").string(), fromTool)) << label;
        ASSERT_EQ(fromTool.width, 320u);
        ASSERT_EQ(fromTool.height, 200u);
        ASSERT_EQ(fromEditor.width, 320u);
        ASSERT_EQ(fromEditor.height, 200u);

        // The cursor readout "CRH X; Y; Z" covers rows 5..10 from column 5, six
        // columns a character; its last row lies inside the view window and is left
        // out of the comparison.
        int parked[3];
        ParkingPlace(c, parked);
        char readout[64];
        std::snprintf(readout, sizeof readout, "CRH %d; %d; %d", parked[0], parked[1], parked[2]);
        const int readoutEnd = 5 + 6 * static_cast<int>(std::strlen(readout)) - 1;
        int compared = 0, differing = 0, drawn = 0;
        const uint8_t* background = &fromTool.rgb[0];  // pixel (0, 0) is outside the view
        for (int y = ViewWindow.top; y <= ViewWindow.bottom; ++y) {
            for (int x = ViewWindow.left; x <= ViewWindow.right; ++x) {
                if (y == 10 && x <= readoutEnd) continue;
                const size_t at = static_cast<size_t>(y * 320 + x) * 3;
                ++compared;
                differing += std::memcmp(&fromTool.rgb[at], &fromEditor.rgb[at], 3) != 0;
                drawn += std::memcmp(&fromTool.rgb[at], background, 3) != 0;
            }
        }
        EXPECT_EQ(differing, 0) << label << ": pixels that differ out of " << compared;
        EXPECT_GT(drawn, 2000) << label << ": the model should fill a good part of the view";
        if (differing != 0) {
            fs::copy_file(folder / "editor.png", folder / ("editor-" + std::to_string(&c - cases) + ".png"),
                          fs::copy_options::overwrite_existing);
            fs::copy_file(folder / "zmdtool.png", folder / ("zmdtool-" + std::to_string(&c - cases) + ".png"),
                          fs::copy_options::overwrite_existing);
        }
    }
}

}  // namespace
