#include "bench/frame_scene.h"

#include <cmath>
#include <random>

#include "display/display.h"
#include "editor/core/editor_state.h"
#include "editor/core/frame_loop.h"
#include "model/model.h"
#include "view3d/camera.h"

using display::RAMP_BLUE;
using display::RAMP_GREEN;
using display::RAMP_RED;
using display::RAMP_YELLOW;
using facetine::StartEditor;
using facetine::StartProgram;
using model::ClearModel;

namespace {

void SetCorner(int polygon, int k, float x, float y, float z) {
    coordX[4 * polygon + k] = x;
    coordY[4 * polygon + k] = y;
    coordZ[4 * polygon + k] = z;
}

}  // namespace

void BuildBenchModel() {
    ClearModel();
    int p = 0;
    std::mt19937 random(1000);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    auto scatter = [&](int count, int corners, float spread, float depthSpread, float minSize, float maxSize,
                       uint8_t ramp) {
        for (int n = 0; n < count; ++n, ++p) {
            const float cx = spread * unit(random), cy = spread * unit(random), cz = depthSpread * unit(random);
            const float size = minSize + (maxSize - minSize) * (0.5f + 0.5f * unit(random));
            vertexCount[p] = static_cast<uint8_t>(corners == 0 ? 3 + n % 2 : corners);
            for (int k = 0; k < vertexCount[p]; ++k)
                SetCorner(p, k, cx + size * unit(random), cy + size * unit(random), cz + size * unit(random));
            colour[p] = static_cast<uint8_t>(ramp + 4 + n % 56);
        }
    };
    // 30 large polygons, 80 to 250 units across, spread so that many reach past
    // the window edges; 5 more straddle the eye's position and are cut at the near
    // plane (the eye is 300 units from the origin, turned by the angles below).
    scatter(30, 0, 260.0f, 150.0f, 80.0f, 250.0f, RAMP_GREEN);
    for (int n = 0; n < 5; ++n, ++p) {
        vertexCount[p] = 4;
        const float side = 60.0f + 20.0f * n;
        SetCorner(p, 0, -150.0f - side, -side, 150.0f * n - 300.0f);
        SetCorner(p, 1, -150.0f + side, -side, -500.0f);
        SetCorner(p, 2, -150.0f + side, side, -100.0f);
        SetCorner(p, 3, -150.0f - side, side, -450.0f + 50.0f * n);
        colour[p] = static_cast<uint8_t>(RAMP_RED + 20 + 8 * n);
    }
    // A sphere of radius 120 in 20 rings of 36 segments: 720 small polygons, the
    // rings at the poles triangles, the others quadrilaterals.
    const int rings = 20, segments = 36;
    const double pi = 3.14159265358979323846;
    auto point = [&](int ring, int segment, float out[3]) {
        const double theta = pi * ring / rings, phi = 2.0 * pi * segment / segments;
        out[0] = static_cast<float>(120.0 * std::sin(theta) * std::cos(phi));
        out[1] = static_cast<float>(120.0 * std::cos(theta));
        out[2] = static_cast<float>(120.0 * std::sin(theta) * std::sin(phi));
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s, ++p) {
            float a[3], b[3], c[3], d[3];
            point(r, s, a);
            point(r, s + 1, b);
            point(r + 1, s + 1, c);
            point(r + 1, s, d);
            // At the poles two corners of the quadrilateral coincide: keep three.
            const float* corners[4] = {a, b, c, d};
            if (r == 0) corners[1] = c, corners[2] = d;
            vertexCount[p] = r == 0 || r == rings - 1 ? 3 : 4;
            for (int k = 0; k < vertexCount[p]; ++k) SetCorner(p, k, corners[k][0], corners[k][1], corners[k][2]);
            colour[p] = static_cast<uint8_t>(RAMP_YELLOW + (r * 3 + s) % 60);
        }
    // 245 triangles with sides of 5 to 40 units scattered around the sphere.
    scatter(245, 3, 170.0f, 170.0f, 5.0f, 40.0f, RAMP_BLUE);
    polygonCount = static_cast<int16_t>(p);
}

namespace {
void Turn() {
    camera.yaw = BENCH_YAW;
    camera.pitch = BENCH_PITCH;
    UpdateCameraTrig();
}

void Select() {
    editor.selectedPolygon = 10;
    editor.selectedVertexPolygon = 12;
    editor.selectedVertexIndex = 1;
}
}  // namespace

void SetUpBenchScene(uint8_t* frame) {
    FrameBuffer = frame;
    InitRowOffsets();
    editor = EditorState{};
    camera = Camera{};
    InitCameraConstants();
    camera.nearDistance = 1.0f;
    BuildBenchModel();
    Turn();
    Select();
}

void StartBenchEditor() {
    StartProgram();
    StartEditor();
    BuildBenchModel();
    Turn();
}
