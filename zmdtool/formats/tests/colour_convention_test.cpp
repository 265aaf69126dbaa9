// One colour convention through every format: Blender keeps colours in linear
// light and writes them so into glTF, MTL (Kd), FBX and Collada; zmdtool reads and
// writes them the same way, and a model without colours gets the same default
// colour, with a warning, whatever the format.
#include <gtest/gtest.h>

#include <tiny_gltf.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "model/model.h"
#include "model/model_codec.h"
#include "zmdtool/cli/tests/run_program.h"
#include "zmdtool/tests/gltf_validator.h"
#include "zmdtool/tests/golden.h"
#include "zmdtool/tests/model_fixture.h"

using model::ClearModel;
using model::DecodeModel;
using model::EncodeModel;
using zmdtool::ExpectValidGltf;
using zmdtool::FillModel;
using zmdtool::FreshFolder;
using zmdtool::ProgramResult;
using zmdtool::ReadTestFile;
using zmdtool::RunProgram;
using zmdtool::WriteTestFile;

namespace {

namespace fs = std::filesystem;

const fs::path BLENDER = fs::path(QUORIN_SOURCE_DIR) / "zmdtool/tests/fixtures/blender";

// The colour bytes of the model file at path.
std::vector<uint8_t> Colours(const fs::path& path) {
    // DecodeModel fills the shared model arrays, which FillModel and EncodeModel use too, so the
    // colours are copied out before another call can change them. The copy covers the first
    // polygonCount entries of colour, one byte for each polygon. A model of no polygons gives an
    // empty vector.
    const std::string bytes = ReadTestFile(path);
    ClearModel();
    DecodeModel(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return std::vector<uint8_t>(colour, colour + polygonCount);
}

// The program runs inside the folder, so the bare file name is both its argument and the name that
// stands in its messages.
ProgramResult ImportFixture(const fs::path& folder, const std::string& file) {
    fs::copy_file(BLENDER / file, folder / file, fs::copy_options::overwrite_existing);
    const fs::path mtl = BLENDER / (fs::path(file).stem().string() + ".mtl");
    // An OBJ keeps its colours in a second file: orange.obj needs orange.mtl beside it. copy_file
    // throws when its source is absent, so plain.obj needs an .mtl fixture too.
    if (fs::path(file).extension() == ".obj")
        fs::copy_file(mtl, folder / mtl.filename(), fs::copy_options::overwrite_existing);
    return RunProgram(folder, ZMDTOOL_PROGRAM, {"import", file, "OUT.ZMD"});
}

TEST(ColourConvention, BlendersOrangeIsOnePaletteEntryThroughEveryFormat) {
    // Linear (0.9, 0.3, 0.02) is display (0.955, 0.584, 0.155): yellow shade 44 of
    // the palette, entry 172.
    for (const char* file : {"orange.glb", "orange.obj", "orange.fbx", "orange.dae"}) {
        SCOPED_TRACE(file);
        const fs::path folder = FreshFolder(std::string("colour-") + file);
        const ProgramResult r = ImportFixture(folder, file);
        ASSERT_EQ(r.status, 0) << r.err;
        // The default colour comes with a warning, so an empty error stream also shows that the
        // file's own colour was found.
        EXPECT_EQ(r.err, "");
        const std::vector<uint8_t> colours = Colours(folder / "OUT.ZMD");
        // A loop over no polygons would check nothing and pass.
        ASSERT_FALSE(colours.empty());
        for (const uint8_t c : colours) EXPECT_EQ(c, 172);
    }
}

TEST(ColourConvention, AModelWithoutColoursGetsTheDefaultAndSaysSoThroughEveryFormat) {
    for (const char* file : {"plain.glb", "plain.obj", "plain.fbx", "plain.dae", "plain.ply", "plain.stl"}) {
        SCOPED_TRACE(file);
        const fs::path folder = FreshFolder(std::string("colour-") + file);
        const ProgramResult r = ImportFixture(folder, file);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<uint8_t> colours = Colours(folder / "OUT.ZMD");
        ASSERT_FALSE(colours.empty());
        for (const uint8_t c : colours) EXPECT_EQ(c, 32);
        // Every face read has no colour (triangles of STL, PLY and glTF may join into
        // fewer polygons): the faces of the report's first line.
        int quadrilaterals = 0, triangles = 0;
        // The report's first line reads like "cube.ply: 6 quadrilaterals, 0 triangles". The search
        // for ": " plus 2 lands on the first number, and sscanf returns 2 only when both counts
        // were read.
        ASSERT_EQ(std::sscanf(r.out.substr(r.out.find(": ") + 2).c_str(), "%d quadrilaterals, %d triangles",
                              &quadrilaterals, &triangles),
                  2)
            << r.out;
        // The count is of faces as read, not of polygons written: a report of 0 quadrilaterals and
        // 12 triangles asks for "12 faces", even if the triangles are joined into 6 polygons
        // afterwards.
        const std::string faces =
            std::to_string(quadrilaterals + triangles) + " faces have no colour; they get colour 32";
        EXPECT_NE(r.err.find(std::string("zmdtool: warning: ") + file + ": "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(faces), std::string::npos) << r.err;
    }
}

// The diffuse colour of each material of an MTL text.
std::map<std::string, std::vector<double>> MtlColours(const std::string& text) {
    // Reads word by word: newmtl sets the current name, Kd stores three numbers under it, and
    // other keywords and their values pass by unused. A material without a Kd line gets no entry,
    // so the size of the map counts the materials that have a colour.
    std::map<std::string, std::vector<double>> colours;
    std::istringstream lines(text);
    std::string word, name;
    while (lines >> word) {
        if (word == "newmtl") lines >> name;
        if (word == "Kd") {
            std::vector<double>& c = colours[name];
            c.resize(3);
            lines >> c[0] >> c[1] >> c[2];
        }
    }
    return colours;
}

TEST(ColourConvention, TheObjAndTheGlbOfOneModelCarryTheSameColours) {
    const fs::path folder = FreshFolder("colour-obj-glb");
    // The five polygons share the same corners because only their colours matter here. Five
    // different palette entries must give five materials in each format.
    FillModel({
        {3, 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}},
        {3, 90, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}},
        {3, 172, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}},
        {3, 230, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}},
        {3, 255, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}},
    });
    const std::vector<uint8_t> bytes = EncodeModel();
    WriteTestFile(folder / "M.ZMD", std::string(bytes.begin(), bytes.end()));
    // Exporting to m.obj also writes m.mtl, which is read below.
    ASSERT_EQ(RunProgram(folder, ZMDTOOL_PROGRAM, {"export", "M.ZMD", "m.obj"}).status, 0);
    ASSERT_EQ(RunProgram(folder, ZMDTOOL_PROGRAM, {"export", "M.ZMD", "m.glb"}).status, 0);
    ExpectValidGltf(folder / "m.glb");
    const auto mtl = MtlColours(ReadTestFile(folder / "m.mtl"));
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string error, warning;
    const std::string glb = ReadTestFile(folder / "m.glb");
    ASSERT_TRUE(loader.LoadBinaryFromMemory(&model, &error, &warning,
                                            reinterpret_cast<const unsigned char*>(glb.data()),
                                            static_cast<unsigned>(glb.size())))
        << error;
    ASSERT_EQ(model.materials.size(), 5u);
    ASSERT_EQ(mtl.size(), 5u);
    for (const tinygltf::Material& m : model.materials) {
        SCOPED_TRACE(m.name);
        // Materials are paired by name, so their order in the two files does not matter.
        ASSERT_EQ(mtl.count(m.name), 1u);
        for (int c = 0; c < 3; ++c) {
            // Kd is decimal text and the glTF factor a JSON number, so they are compared with a
            // tolerance: 5e-7 is half a unit of the sixth decimal. Only red, green and blue are
            // compared, not the factor's fourth value.
            EXPECT_NEAR(mtl.at(m.name)[c], m.pbrMetallicRoughness.baseColorFactor[c], 5e-7);
        }
    }
}

}  // namespace
