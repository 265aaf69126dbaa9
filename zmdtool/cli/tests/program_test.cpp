/*
 * Runs the zmdtool program with whole command lines, in a fresh folder for each test, and checks
 * what its user gets: the exit status, the text on both outputs and the files left behind. Status
 * 0 means done, 1 a command that failed on its files, 2 a command line that was wrong. Many tests
 * import the cube fixture into a model file and pass that on to export, render or another import,
 * so the commands within a test depend on their order. Results are compared byte for byte, with
 * golden files, pixel by pixel, or by a volume measured on the decoded model.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "display/platform.h"
#include "model/model.h"
#include "model/model_codec.h"
#include "testsupport/rgb_png.h"
#include "zmdtool/cli/command_line.h"
#include "zmdtool/mesh/model_import.h"
#include "zmdtool/tests/gltf_validator.h"
#include "zmdtool/tests/golden.h"
#include "zmdtool/mesh/tests/mesh_maker.h"
#include "zmdtool/tests/model_fixture.h"
#include "zmdtool/cli/tests/run_program.h"

using display::DacTo8Bit;
using model::DecodeModel;
using model::EncodeModel;
using zmdtool::ExpectMatchesGolden;
using zmdtool::ExpectValidGltf;
using zmdtool::FillModel;
using zmdtool::FolderNames;
using zmdtool::FreshFolder;
using zmdtool::ProgramResult;
using zmdtool::ReadTestFile;
using zmdtool::RunProgram;
using zmdtool::SphereObj;
using zmdtool::StoredSignedVolume;
using zmdtool::USAGE_TEXT;
using zmdtool::WriteTestFile;

namespace {

namespace fs = std::filesystem;

const fs::path FIXTURES = fs::path(QUORIN_SOURCE_DIR) / "zmdtool/tests/fixtures";

// The program works in folder, so tests pass bare file names and look for the results under
// folder. Failures come back in status and err for the caller to check.
ProgramResult Zmdtool(const fs::path& folder, const std::vector<std::string>& args) {
    return RunProgram(folder, ZMDTOOL_PROGRAM, args);
}

// At the start the folder holds just these two files, which the tests that compare whole folder
// listings build on. copy_file throws if the target exists, so the folder has to be empty.
fs::path FolderWithCube(const std::string& name) {
    const fs::path folder = FreshFolder(name);
    fs::copy_file(FIXTURES / "cube.obj", folder / "cube.obj");
    fs::copy_file(FIXTURES / "cube.mtl", folder / "cube.mtl");
    return folder;
}

// Encodes whatever the shared model arrays hold at the moment, so FillModel has to come first.
std::string ModelFileBytes() {
    const std::vector<uint8_t> bytes = EncodeModel();
    return std::string(bytes.begin(), bytes.end());
}

// The file of count triangles, written here block by block: triangle i has the
// corners (i, 0, 0), (i, 1, 0), (i, 0, 1), its fourth slot zero, colour 32.
std::string ManyTriangles(int16_t count) {
    // The layout is a 2-byte count, one corner count per polygon, then four floats per polygon for
    // all x, all y and all z, and one colour byte per polygon. That is 2 + 50 * count bytes, so
    // 1001 triangles take 50052.
    std::string bytes(2, '\0');
    std::memcpy(bytes.data(), &count, 2);
    bytes += std::string(static_cast<size_t>(count), '\3');
    // The axis is the outer loop because the file keeps the x values of all polygons together,
    // then all y, then all z.
    for (int axis = 0; axis < 3; ++axis) {
        for (int i = 0; i < count; ++i) {
            for (int k = 0; k < 4; ++k) {
                float value = 0.0f;
                if (k < 3 && axis == 0) value = static_cast<float>(i);
                // Axis 1 sets y = 1 on corner 1 and axis 2 sets z = 1 on corner 2; k = 3 never
                // equals an axis, so the fourth slot stays zero.
                if (k == axis && axis > 0) value = 1.0f;
                bytes.append(reinterpret_cast<const char*>(&value), 4);
            }
        }
    }
    return bytes + std::string(static_cast<size_t>(count), '\x20');
}

TEST(Program, UsageAndBadCommandLinesEndWithStatus2) {
    const fs::path folder = FreshFolder("usage");
    ProgramResult r = Zmdtool(folder, {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, USAGE_TEXT);

    r = Zmdtool(folder, {"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(std::regex_match(r.out, std::regex("zmdtool [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << r.out;
    EXPECT_EQ(r.err, "");

    r = Zmdtool(folder, {});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string("zmdtool: no command given\n\n") + USAGE_TEXT);

    // No a.ZMD exists here, yet the complaint is about the option: the command line is checked in
    // full before a file is opened.
    r = Zmdtool(folder, {"render", "a.ZMD", "b.png", "--scale", "0"});
    EXPECT_EQ(r.status, 2);
    // Only the first line of the error is compared, so whatever the program prints after it is
    // left open.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "zmdtool: --scale needs a whole number from 1 to 16, not '0'");
    EXPECT_TRUE(FolderNames(folder).empty());
}

TEST(Program, ImportExportImportGivesBackTheSameModelFile) {
    const fs::path folder = FolderWithCube("cube_chain");
    // The fixture holds the cube in the editor's own axes (-y up); the export is
    // Y-up, and its import with no axis option turns it back.
    ProgramResult r = Zmdtool(folder, {"import", "cube.obj", "CUBE.ZMD", "--up", "-y"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Without --scale or --fit the cube (20 wide) is fitted to the start view's 220.
    EXPECT_EQ(r.out,
              "cube.obj: 6 quadrilaterals, 0 triangles\n"
              "size: fitted to the editor's start view, largest extent 220; scale 11; "
              "\"zmdtool export --scale 0.09090909090909091\" gives back the size read\n"
              "CUBE.ZMD: 6 polygons, 302 bytes\n");
    EXPECT_EQ(r.err, "");
    ExpectMatchesGolden("cube.zmd", ReadTestFile(folder / "CUBE.ZMD"));

    r = Zmdtool(folder, {"export", "CUBE.ZMD", "again.obj"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "again.obj: 6 faces, 8 vertices; again.mtl: 3 materials\n");
    ExpectMatchesGolden("cube-export.obj", ReadTestFile(folder / "again.obj"));
    ExpectMatchesGolden("cube-export.mtl", ReadTestFile(folder / "again.mtl"));

    r = Zmdtool(folder, {"import", "again.obj", "BACK.ZMD"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The exported cube is already 220 across, so fitting it a second time leaves its size alone
    // and the files can agree to the last byte.
    EXPECT_EQ(ReadTestFile(folder / "BACK.ZMD"), ReadTestFile(folder / "CUBE.ZMD"));
    const std::vector<std::string> names = {"BACK.ZMD", "CUBE.ZMD", "again.mtl", "again.obj", "cube.mtl", "cube.obj"};
    // The full listing also shows that no command left a temporary file behind. Names are in byte
    // order, capitals before small letters.
    EXPECT_EQ(FolderNames(folder), names);
}

TEST(Program, TheMaterialFileIsNamedAfterTheObjFileAndFoundAgainOnImport) {
    const fs::path folder = FolderWithCube("material_names");
    ASSERT_EQ(Zmdtool(folder, {"import", "cube.obj", "CUBE.ZMD"}).status, 0);
    struct Case {
        std::string obj;
        std::string mtl;
    };
    // The material file follows the case of the extension, a space in its name becomes an
    // underscore, and a name without an extension gets .mtl added.
    const Case cases[] = {{"My Model.OBJ", "My_Model.MTL"}, {"plain", "plain.mtl"}, {"a.obj", "a.mtl"}};
    for (const Case& c : cases) {
        ProgramResult r = Zmdtool(folder, {"export", "CUBE.ZMD", c.obj});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::exists(folder / c.mtl)) << c.mtl;
        // The newlines on both sides make sure that the whole line is matched, so a longer file
        // name that merely contains this one does not pass.
        EXPECT_NE(ReadTestFile(folder / c.obj).find("\nmtllib " + c.mtl + "\n"), std::string::npos) << c.obj;
        r = Zmdtool(folder, {"import", c.obj, "BACK.ZMD"});
        ASSERT_EQ(r.status, 0) << r.err;
        // A silent import with equal bytes, which include the colour of each polygon, shows that
        // the material file was found under the name written.
        EXPECT_EQ(r.err, "") << c.obj;
        EXPECT_EQ(ReadTestFile(folder / "BACK.ZMD"), ReadTestFile(folder / "CUBE.ZMD")) << c.obj;
    }
}

TEST(Program, AFailedCommandWritesNothingAndSaysWhy) {
    const fs::path folder = FolderWithCube("failures");
    // 1000 copies of one triangle and one quadrilateral: one polygon too many, and
    // nothing to simplify.
    std::string big = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n";
    for (int i = 0; i < 1000; ++i) big += "f 1 2 3\n";
    big += "f 1 2 4 3\n";
    WriteTestFile(folder / "big.obj", big);
    // An output that already exists: the failing imports must leave its content alone, which the
    // listing of names cannot show, so it is read again after the loop.
    WriteTestFile(folder / "OUT.ZMD", "old");
    // Two vertices, but the face asks for a third.
    WriteTestFile(folder / "bad.obj", "v 0 0 0\nv 1 0 0\nf 1 2 3\n");
    ASSERT_EQ(Zmdtool(folder, {"import", "cube.obj", "CUBE.ZMD"}).status, 0);
    // A folder sits where the export's second file belongs. The unchanged listing then proves that
    // taken.obj is not written either when its material file cannot be.
    fs::create_directory(folder / "taken.mtl");
    const std::vector<std::string> before = FolderNames(folder);

    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"import", "big.obj", "OUT.ZMD"},
         "zmdtool: big.obj gives 1001 polygons (1 quadrilateral, 1000 triangles); no simplification fits them into "
         "the budget of 1000; nothing written\n"},
        {{"import", "bad.obj", "OUT.ZMD"},
         "zmdtool: bad.obj: face 1 names a vertex that does not exist (2 vertices in the file); nothing written\n"},
        {{"import", "none.obj", "OUT.ZMD"}, "zmdtool: cannot read none.obj: No such file or directory\n"},
        {{"import", "cube.obj", "no/OUT.ZMD"},
         "zmdtool: cannot create no/OUT.ZMD: No such file or directory; nothing written\n"},
        {{"info", "none.ZMD"}, "zmdtool: cannot read none.ZMD: No such file or directory\n"},
        {{"info", "."}, "zmdtool: cannot read .: it is a folder\n"},
        {{"export", "CUBE.ZMD", "no/x.obj"},
         "zmdtool: cannot create no/x.obj: No such file or directory; nothing written\n"},
        {{"export", "CUBE.ZMD", "taken.obj"},
         "zmdtool: cannot replace taken.mtl: it is a folder, not a regular file; nothing written\n"},
        {{"render", "CUBE.ZMD", "no/x.png"},
         "zmdtool: cannot create no/x.png: No such file or directory; nothing written\n"},
        {{"render", "CUBE.ZMD", "f%d.png", "--turntable", "3"}, ""},  // the control case: this one writes
    };
    for (const Case& c : cases) {
        const ProgramResult r = Zmdtool(folder, c.args);
        // An empty message marks the control case. It has to stay last, because its frames change
        // the folder and a later comparison with before would fail.
        if (c.message.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
            continue;
        }
        EXPECT_EQ(r.status, 1) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(FolderNames(folder), before) << c.args[0] << " " << c.args[1];
    }
    EXPECT_EQ(ReadTestFile(folder / "OUT.ZMD"), "old");
    // The control case adds f0.png to f2.png, numbered from 0. Sorting puts them where the folder
    // listing has them, between the other names.
    std::vector<std::string> after = before;
    for (const char* frame : {"f0.png", "f1.png", "f2.png"}) after.push_back(frame);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(FolderNames(folder), after);
}

// Odd model files, each made from a small model by cutting, extending or patching
// its bytes, and the report that info gives on each.
TEST(Program, InfoReportsOddFilesWithoutChangingThem) {
    const fs::path folder = FreshFolder("info");
    // A triangle, a quadrilateral and an entry with only two corners, so that even the well-formed
    // file gives info something odd to report.
    FillModel({
        {3, 32, {{0, 0, 0}, {30, 0, 0}, {0, 30, 0}, {0, 0, 0}}},
        {4, 200, {{0, 0, 0}, {30, 0, 0}, {30, 30, 0}, {0, 30, 0}}},
        {2, 65, {{30, 30, 0}, {5, 5, 5}, {0, 0, 0}, {0, 0, 0}}},
    });
    // Three polygons make 2 + 3 * 50 = 152 bytes; the other files are cut from these, extended or
    // patched, apart from the one with too many polygons and the two tiny ones.
    const std::string good = ModelFileBytes();
    std::string negative = good;
    // Only the count in the first two bytes changes; the polygon data behind it stays whole, so
    // the negative count is the one odd thing about the file.
    const int16_t minusFive = -5;
    std::memcpy(negative.data(), &minusFive, 2);
    // One polygon more than the largest budget the program takes, 1000.
    const std::string over = ManyTriangles(1001);
    // The cut falls inside the coordinates: 2 bytes of count, 3 of corner counts and 48 of x
    // values end at byte 53, so 7 bytes of the y values remain.
    std::string shortFile = good.substr(0, 60);
    const std::pair<const char*, std::string> files[] = {
        {"good", good},       {"empty", std::string()},    {"one-byte", std::string(1, '\x02')},
        {"short", shortFile}, {"long", good + "trailing"}, {"negative", negative},
        {"over", over},
    };
    for (const auto& [name, bytes] : files) {
        const std::string file = std::string(name) + ".ZMD";
        WriteTestFile(folder / file, bytes);
        const ProgramResult r = Zmdtool(folder, {"info", file});
        // An odd file is something for info to describe, not an error: the findings belong on
        // standard output, with status 0 and nothing on standard error.
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(r.err, "") << name;
        ExpectMatchesGolden(std::string("info-") + name + ".txt", r.out);
        EXPECT_EQ(ReadTestFile(folder / file), bytes) << name;
    }
}

TEST(Program, TurntableFramesAreSingleRendersAtEvenlySpacedYaws) {
    const fs::path folder = FolderWithCube("turntable");
    ASSERT_EQ(Zmdtool(folder, {"import", "cube.obj", "CUBE.ZMD"}).status, 0);
    ProgramResult r = Zmdtool(folder, {"render", "CUBE.ZMD", "--turntable", "4", "spin-%03d.png", "--yaw", "10",
                                       "--pitch", "25", "--distance", "90"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "4 frames: spin-000.png .. spin-003.png\n");
    for (int k = 0; k < 4; ++k) {
        const std::string single = "single" + std::to_string(k) + ".png";
        // Four frames over a full turn are 360 / 4 = 90 degrees apart and start at the yaw given,
        // so the single renders use 10, 100, 190 and 280.
        r = Zmdtool(folder, {"render", "CUBE.ZMD", single, "--yaw", std::to_string(10 + 90 * k), "--pitch", "25",
                             "--distance", "90"});
        ASSERT_EQ(r.status, 0) << r.err;
        char frame[32];
        std::snprintf(frame, sizeof frame, "spin-%03d.png", k);
        // Comparing the files whole requires that a frame depends on nothing but its own view,
        // neither on its number nor on the frames before it.
        EXPECT_EQ(ReadTestFile(folder / frame), ReadTestFile(folder / single)) << frame;
    }
    // The frames differ from one another: the cube turns.
    EXPECT_NE(ReadTestFile(folder / "spin-000.png"), ReadTestFile(folder / "spin-001.png"));
}

TEST(Program, ScaleMakesEveryFramePixelASquareBlock) {
    const fs::path folder = FolderWithCube("scale");
    ASSERT_EQ(Zmdtool(folder, {"import", "cube.obj", "CUBE.ZMD"}).status, 0);
    ASSERT_EQ(Zmdtool(folder, {"render", "CUBE.ZMD", "one.png", "--yaw", "35", "--pitch", "-20", "--distance", "80",
                               "--background", "2"})
                  .status,
              0);
    ASSERT_EQ(Zmdtool(folder, {"render", "CUBE.ZMD", "three.png", "--yaw", "35", "--pitch", "-20", "--distance", "80",
                               "--background", "2", "--scale", "3"})
                  .status,
              0);
    rgb_png::Picture one, three;
    ASSERT_TRUE(rgb_png::Read((folder / "one.png").string(), one));
    ASSERT_TRUE(rgb_png::Read((folder / "three.png").string(), three));
    ASSERT_EQ(one.width, 320u);
    ASSERT_EQ(one.height, 200u);
    ASSERT_EQ(three.width, 960u);
    ASSERT_EQ(three.height, 600u);
    int mismatches = 0;
    for (uint32_t y = 0; y < 600; ++y) {
        for (uint32_t x = 0; x < 960; ++x) {
            const size_t big = (y * 960 + x) * 3;
            // Dividing by 3 drops the remainder, so each 3 by 3 block reads one source pixel: (7,
            // 4) in the large picture maps to (2, 1) in the small one, at byte (320 + 2) * 3 =
            // 966.
            const size_t small = ((y / 3) * 320 + x / 3) * 3;
            // Mismatches are added up and checked once, as a check per pixel could print up to
            // 576000 failures.
            mismatches += std::memcmp(&three.rgb[big], &one.rgb[small], 3) != 0;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Program, InputsThatAreNotModelFilesOrNotRegularFilesAreRefusedAtOnce) {
    const fs::path folder = FolderWithCube("not_models");
    ASSERT_EQ(Zmdtool(folder, {"import", "cube.obj", "CUBE.ZMD"}).status, 0);
    WriteTestFile(folder / "notes.txt", "Shopping: bread, milk.\n");
    WriteTestFile(folder / "solid.stl", "solid nothing\nendsolid nothing\n");
    // Opening a pipe for reading waits until somebody writes to it, and nobody does here. The
    // program therefore has to look at the kind of file before it opens it, or this test would
    // hang.
    ASSERT_EQ(::mkfifo((folder / "pipe.ply").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((folder / "pipe.obj").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((folder / "pipe.ZMD").c_str(), 0644), 0);
    // The link leads to a device that never ends, so reading until the end would not finish. The
    // check has to look at the link's target, not at the link.
    fs::create_symlink("/dev/zero", folder / "zero.ZMD");
    fs::create_symlink("/dev/zero", folder / "zero.obj");
    // Larger than any input this tool reads, without taking the room (a sparse file).
    WriteTestFile(folder / "huge.ply", "");
    // 300 << 20 is 314572800 bytes, above the limit of 256 << 20 = 268435456 named in the message.
    // truncate needs an existing file, hence the empty one written first.
    ASSERT_EQ(::truncate((folder / "huge.ply").c_str(), 300 << 20), 0);
    const std::vector<std::string> before = FolderNames(folder);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"import", "notes.txt", "OUT.ZMD"}, "zmdtool: not a model file zmdtool reads: notes.txt\n"},
        {{"import", "pipe.ply", "OUT.ZMD"}, "zmdtool: cannot read pipe.ply: not a regular file\n"},
        {{"import", "pipe.obj", "OUT.ZMD"}, "zmdtool: cannot read pipe.obj: not a regular file\n"},
        {{"import", "zero.obj", "OUT.ZMD"}, "zmdtool: cannot read zero.obj: not a regular file\n"},
        {{"import", "huge.ply", "OUT.ZMD"},
         "zmdtool: cannot read huge.ply: it holds 314572800 bytes, more than the 268435456 this tool reads\n"},
        {{"info", "pipe.ZMD"}, "zmdtool: cannot read pipe.ZMD: not a regular file\n"},
        {{"info", "zero.ZMD"}, "zmdtool: cannot read zero.ZMD: not a regular file\n"},
        {{"render", "zero.ZMD", "x.png"}, "zmdtool: cannot read zero.ZMD: not a regular file\n"},
        {{"export", "pipe.ZMD", "x.glb"}, "zmdtool: cannot read pipe.ZMD: not a regular file\n"},
    };
    for (const Case& c : cases) {
        const ProgramResult r = Zmdtool(folder, c.args);
        EXPECT_EQ(r.status, 1) << c.args[1];
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(FolderNames(folder), before) << c.args[1];
    }
    // An STL that the library reads but that holds no face.
    const ProgramResult r = Zmdtool(folder, {"import", "solid.stl", "OUT.ZMD"});
    EXPECT_EQ(r.status, 1);
    // Only the file's name is required in the message; the rest of the wording is left open.
    EXPECT_NE(r.err.find("solid.stl"), std::string::npos) << r.err;
    EXPECT_EQ(FolderNames(folder), before);
}

// The signed volume of the model file at path, as the editor loads it.
double FileVolume(const fs::path& path) {
    // Goes through the shared model arrays, which StoredSignedVolume then measures, so the result
    // is taken before another file is loaded. The sign tells which way the faces are wound.
    const std::string bytes = ReadTestFile(path);
    DecodeModel(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return StoredSignedVolume();
}

TEST(Program, FlippingOnImportAndOnExportKeepsTheModelRightSideOut) {
    const fs::path folder = FolderWithCube("flips");
    const std::string sphere = SphereObj(10, 12, 20.0);
    WriteTestFile(folder / "sphere.obj", sphere);
    for (const std::string source : {"cube.obj", "sphere.obj"}) {
        ASSERT_EQ(Zmdtool(folder, {"import", source, "PLAIN.ZMD"}).status, 0);
        ASSERT_EQ(Zmdtool(folder, {"import", source, "FLIP.ZMD", "--flip-y"}).status, 0);
        const double plain = FileVolume(folder / "PLAIN.ZMD");
        const double flip = FileVolume(folder / "FLIP.ZMD");
        ASSERT_NE(plain, 0.0);
        // Mirroring one axis alone would negate the signed volume. An equal sign shows that the
        // flip also reverses the winding of the faces, so that outsides stay outsides.
        EXPECT_EQ(plain > 0.0, flip > 0.0) << source;
        EXPECT_NEAR(flip, plain, 1e-6 * std::fabs(plain)) << source;

        // Out again with the flip: the source's orientation, and in again with the
        // flip: the same file, bit for bit.
        ASSERT_EQ(Zmdtool(folder, {"export", "FLIP.ZMD", "up.obj", "--flip-y"}).status, 0);
        ASSERT_EQ(Zmdtool(folder, {"import", "up.obj", "UP.ZMD"}).status, 0);
        EXPECT_EQ(ReadTestFile(folder / "UP.ZMD"), ReadTestFile(folder / "PLAIN.ZMD")) << source;
        ASSERT_EQ(Zmdtool(folder, {"import", "up.obj", "BACK.ZMD", "--flip-y"}).status, 0);
        EXPECT_EQ(ReadTestFile(folder / "BACK.ZMD"), ReadTestFile(folder / "FLIP.ZMD")) << source;

        // The same through glTF binary: the volume as it was.
        ASSERT_EQ(Zmdtool(folder, {"export", "FLIP.ZMD", "up.glb", "--flip-y"}).status, 0);
        ExpectValidGltf(folder / "up.glb");
        ASSERT_EQ(Zmdtool(folder, {"import", "up.glb", "UPG.ZMD"}).status, 0);
        // Volumes are compared here instead of bytes: glTF has no quadrilaterals, so faces are
        // split on the way out and need not come back in the same form.
        EXPECT_NEAR(FileVolume(folder / "UPG.ZMD"), plain, 1e-6 * std::fabs(plain)) << source;
        ASSERT_EQ(Zmdtool(folder, {"import", "up.glb", "BACKG.ZMD", "--flip-y"}).status, 0);
        EXPECT_NEAR(FileVolume(folder / "BACKG.ZMD"), flip, 1e-6 * std::fabs(plain)) << source;
    }
}

TEST(Program, RenderWithoutADistanceFramesTheWholeModel) {
    const fs::path folder = FolderWithCube("framing");
    struct Case {
        std::vector<std::string> importOptions;
        std::vector<std::string> renderOptions;
    };
    // A cube of side 4 (a few pixels at the editor's distance of 300), one of side
    // 2000, and the small one off the origin at a given origin.
    const Case cases[] = {
        {{"--scale", "0.2"}, {"--yaw", "30", "--pitch", "20"}},
        {{"--scale", "100"}, {"--pitch", "-40"}},
        {{"--scale", "0.2"}, {"--yaw", "-60", "--origin", "1,1,-1"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"import", "cube.obj", "M.ZMD"};
        args.insert(args.end(), c.importOptions.begin(), c.importOptions.end());
        ASSERT_EQ(Zmdtool(folder, args).status, 0);
        args = {"render", "M.ZMD", "m.png"};
        args.insert(args.end(), c.renderOptions.begin(), c.renderOptions.end());
        ASSERT_EQ(Zmdtool(folder, args).status, 0);
        rgb_png::Picture image;
        ASSERT_TRUE(rgb_png::Read((folder / "m.png").string(), image));
        // The bounds start inverted and outside the 320 by 200 picture, so the first pixel that is
        // not black sets all four.
        int left = 320, right = -1, top = 200, bottom = -1;
        for (uint32_t y = 0; y < 200; ++y) {
            for (uint32_t x = 0; x < 320; ++x) {
                const uint8_t* p = &image.rgb[(y * 320 + x) * 3];
                if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
                left = std::min<int>(left, x), right = std::max<int>(right, x);
                top = std::min<int>(top, y), bottom = std::max<int>(bottom, y);
            }
        }
        // Inside the view window (35..285, 10..190) and no farther than needed: it
        // reaches the margin of 3 pixels on one side at least.
        EXPECT_GE(left, 35);
        EXPECT_LE(right, 285);
        EXPECT_GE(top, 10);
        EXPECT_LE(bottom, 190);
        // The smallest gap to the window decides, and up to 5 is accepted for the margin of 3. A
        // blank picture fails here as well: its gaps are 285, 286, 190 and 191.
        const int slack = std::min({left - 35, 285 - right, top - 10, 190 - bottom});
        EXPECT_LE(slack, 5) << left << ".." << right << ", " << top << ".." << bottom;
    }
}

// The editor draws in list order without a depth test: sorted back to front, the
// cube's near face is what the starting camera sees in the middle of the frame.
TEST(Program, BackToFrontOrderShowsTheNearFaceFromTheStartingCamera) {
    const fs::path folder = FolderWithCube("order");
    // Lit from the camera: the near face (z = -10) at the full shade of green, the
    // far one at the ambient shade 19.
    // The fixture holds the cube in the editor's own axes (-y up).
    const std::vector<std::string> lit = {"--colour", "63", "--shade", "--light", "0,0,-1", "--up", "-y"};
    // Both imports take the same lighting and axis options and differ only in --order, so a
    // different middle pixel can only come from the order of the polygons.
    std::vector<std::string> args = {"import", "cube.obj", "AS_READ.ZMD"};
    args.insert(args.end(), lit.begin(), lit.end());
    ASSERT_EQ(Zmdtool(folder, args).status, 0);
    args = {"import", "cube.obj", "SORTED.ZMD", "--order", "back-to-front"};
    args.insert(args.end(), lit.begin(), lit.end());
    ASSERT_EQ(Zmdtool(folder, args).status, 0);
    uint8_t middle[2] = {};
    const char* names[2] = {"AS_READ.ZMD", "SORTED.ZMD"};
    for (int k = 0; k < 2; ++k) {
        // A fixed distance makes both pictures show the same view, so the same pixel can be
        // compared.
        ASSERT_EQ(Zmdtool(folder, {"render", names[k], "m.png", "--distance", "300"}).status, 0);
        rgb_png::Picture image;
        ASSERT_TRUE(rgb_png::Read((folder / "m.png").string(), image));
        // Row 100, column 160 is the centre of the 320 by 200 frame; + 1 picks green out of the
        // three bytes of the pixel.
        middle[k] = image.rgb[(100 * 320 + 160) * 3 + 1];  // green, 8 bits of the 6-bit shade
    }
    // In the file's order the far face (polygon 1) is drawn over the near one.
    EXPECT_EQ(middle[0], DacTo8Bit(19));
    EXPECT_EQ(middle[1], DacTo8Bit(63));
}

TEST(Program, AModelOverTheBudgetIsFittedAndTheReportSaysHowMuch) {
    const fs::path folder = FreshFolder("budget");
    WriteTestFile(folder / "sphere.obj", SphereObj(40, 40, 20.0));  // 3120 triangles
    ProgramResult r = Zmdtool(folder, {"import", "sphere.obj", "S.ZMD", "--budget", "250"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Everything after the first line of the report; that first line gives the face counts of the
    // source before any simplification.
    const std::string second = r.out.substr(r.out.find('\n') + 1);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "sphere.obj: 0 quadrilaterals, 3120 triangles");
    // rfind with start 0 can match at the very beginning only, so this is a test for a prefix.
    EXPECT_EQ(second.rfind("budget 250: 3120 triangles in, simplified to ", 0), 0u) << second;
    EXPECT_NE(second.find("% of the model's size\n"), std::string::npos) << second;
    const std::string bytes = ReadTestFile(folder / "S.ZMD");
    int16_t count = 0;
    // The model file opens with its polygon count as a 16-bit number.
    std::memcpy(&count, bytes.data(), 2);
    EXPECT_LE(count, 250);
    // At least 90% of the budget must be used, so a result simplified far more than needed fails
    // too.
    EXPECT_GE(count, 225);
    // The count in the report has to be the one actually stored in the file; the space in front
    // keeps 240 from matching inside 1240.
    EXPECT_NE(second.find(" " + std::to_string(count) + " polygons out ("), std::string::npos) << second;

    // One above the largest budget is a mistake in the command line and ends with status 2, unlike
    // a model that cannot be fitted, which ends with 1.
    r = Zmdtool(folder, {"import", "sphere.obj", "S.ZMD", "--budget", "1001"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "zmdtool: --budget needs a whole number from 1 to 1000, not '1001'");
}

}  // namespace
