// The bundled sample model: the committed file is exactly what its generator
// writes, and it is a model a newcomer sees whole and right in the editor's
// starting view.
#include "samples/voidskiff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "model/model.h"
#include "editor/core/model_file.h"
#include "testsupport/child_process.h"
#include "view3d/camera.h"

using facetine::LoadModelFile;
using model::EncodeModel;
using view3d::Vec3f;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const fs::path SAMPLE = fs::path(QUORIN_SOURCE_DIR) / "samples" / "VOIDSKIFF.ZMD";
const char* const REGENERATE = "build/tools/voidskiff_gen samples/VOIDSKIFF.ZMD";

Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Voidskiff, CommittedFileIsWhatTheGeneratorWrites) {
    const Bytes committed = ReadBytes(SAMPLE);
    BuildVoidskiff();
    EXPECT_EQ(EncodeModel(), committed) << "the sample is out of date; regenerate it with " << REGENERATE;

    // The program writes the same bytes, through the editor's model file code.
    const fs::path written = fs::path(QUORIN_BINARY_DIR) / "tests" / "voidskiff-gen.zmd";
    fs::create_directories(written.parent_path());
    childproc::Options generator;
    generator.argv = {QUORIN_BINARY_DIR "/tools/voidskiff_gen", written.string()};
    const childproc::Result run = childproc::Run(generator);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(written), committed);
    fs::remove(written);
}

TEST(Voidskiff, AShipInSeveralRampsAndShadesSeenWholeAndInOrder) {
    ASSERT_TRUE(LoadModelFile(SAMPLE.string().c_str()));
    EXPECT_GE(polygonCount, 60);
    EXPECT_LE(polygonCount, 200);

    // The editor's starting camera: angles 0, eye 300 units in front of the origin.
    camera = Camera{};
    InitCameraConstants();
    camera.nearDistance = 1.0f;
    camera.cameraPosition = Vec3f{};
    MoveCameraAlongView(-300.0f);

    std::set<int> ramps, colours;
    double previousDistance = INFINITY;
    for (int i = 0; i < polygonCount; ++i) {
        SCOPED_TRACE("polygon " + std::to_string(i));
        const int n = vertexCount[i];
        ASSERT_TRUE(n == 3 || n == 4);
        // 254 marks the selected polygon and 255 is the rasterizer's outline marker.
        EXPECT_LT(colour[i], 254);
        ramps.insert(colour[i] / 64);
        colours.insert(colour[i]);
        double cx = 0, cy = 0, cz = 0;
        for (int k = 0; k < n; ++k) {
            const int s = 4 * i + k;
            // Whole units, so the cursor's whole steps reach every corner.
            EXPECT_EQ(coordX[s], std::round(coordX[s]));
            EXPECT_EQ(coordY[s], std::round(coordY[s]));
            EXPECT_EQ(coordZ[s], std::round(coordZ[s]));
            EXPECT_TRUE(ProjectPoint(coordX[s], coordY[s], coordZ[s]))
                << "corner " << k << " lies outside the starting view";
            cx += coordX[s] / n;
            cy += coordY[s] / n;
            cz += coordZ[s] / n;
        }
        // Listed back to front for the starting eye, as the editor draws in list order.
        const double distance = std::sqrt(cx * cx + cy * cy + (cz + 300.0) * (cz + 300.0));
        EXPECT_LE(distance, previousDistance + 1e-6);
        previousDistance = distance;
    }
    EXPECT_EQ(ramps.size(), 4u) << "green, red, yellow and blue parts";
    EXPECT_GE(colours.size(), 20u) << "faces shaded by their angle to the light";
}

}  // namespace
