/*
 * Runs the zmdtool program on real command lines, each test in its own fresh folder, and checks
 * the exit status, the output streams and the files left behind. Most tests first import the cube
 * fixture to CUBE.ZMD and then export, import again or render that file, so they stop at once when
 * a preparatory command fails. Results are compared with goldens, with the output of another
 * command, or with bytes built by hand. Model storage filled in this process reaches the program
 * only through a written file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "editor/model.h"
#include "editor/model_file.h"
#include "testsupport/rgb_png.h"
#include "zmdtool/command_line.h"
#include "zmdtool/tests/golden.h"
#include "zmdtool/tests/model_fixture.h"
#include "zmdtool/tests/run_program.h"

namespace {

namespace fs = std::filesystem;

const fs::path FIXTURES = fs::path(QUORIN_SOURCE_DIR) / "zmdtool/tests/fixtures";

// The program runs in folder, so the bare file names in args, and in the messages it prints, are
// relative to it.
ProgramResult Zmdtool(const fs::path& folder, const std::vector<std::string>& args) {
    return RunProgram(folder, ZMDTOOL_PROGRAM, args);
}

// Needs a name no other test uses, since FreshFolder deletes what an earlier call with that name
// left. The emptied folder also matters to copy_file, which fails when its target already exists.
fs::path FolderWithCube(const std::string& name) {
    const fs::path folder = FreshFolder(name);
    fs::copy_file(FIXTURES / "cube.obj", folder / "cube.obj");
    fs::copy_file(FIXTURES / "cube.mtl", folder / "cube.mtl");
    return folder;
}

// Encodes whatever the global model storage holds, so FillModel must come first.
std::string ModelFileBytes() {
    const std::vector<uint8_t> bytes = EncodeModel();
    return std::string(bytes.begin(), bytes.end());
}

// The file of count triangles, written here block by block: triangle i has the
// corners (i, 0, 0), (i, 1, 0), (i, 0, 1), its fourth slot zero, colour 32.
std::string ManyTriangles(int16_t count) {
    // The layout is a two-byte count, a corner-count byte for each polygon, all X, all Y, then all
    // Z values at four floats a polygon, and a colour byte each: 2 + 50 * count bytes, so 302 for
    // 6 polygons and 50052 for 1001. Writing the bytes directly gets past the 1000 polygons that a
    // model can hold.
    std::string bytes(2, '\0');
    std::memcpy(bytes.data(), &count, 2);
    bytes += std::string(static_cast<size_t>(count), '\3');
    for (int axis = 0; axis < 3; ++axis) {
        for (int i = 0; i < count; ++i) {
            for (int k = 0; k < 4; ++k) {
                float value = 0.0f;
                if (k < 3 && axis == 0) value = static_cast<float>(i);
                // Y is 1 in slot 1 and Z is 1 in slot 2. Without axis > 0, slot 0 would get X = 1
                // in place of i.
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

    // 0 lies just below the accepted range. a.ZMD does not exist either, yet the status is 2 and
    // not the 1 of an unreadable file: the command line is checked before the model is read.
    r = Zmdtool(folder, {"render", "a.ZMD", "b.png", "--scale", "0"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "zmdtool: --scale needs a whole number from 1 to 16, not '0'");
    EXPECT_TRUE(FolderNames(folder).empty());
}

TEST(Program, ImportExportImportGivesBackTheSameModelFile) {
    const fs::path folder = FolderWithCube("cube_chain");
    ProgramResult r = Zmdtool(folder, {"import", "cube.obj", "CUBE.ZMD"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "cube.obj: 6 quadrilaterals, 0 triangles\nCUBE.ZMD: 6 polygons, 302 bytes\n");
    EXPECT_EQ(r.err, "");
    ExpectMatchesGolden("cube.zmd", ReadTestFile(folder / "CUBE.ZMD"));

    r = Zmdtool(folder, {"export", "CUBE.ZMD", "again.obj"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "again.obj: 6 faces, 8 vertices; again.mtl: 3 materials\n");
    ExpectMatchesGolden("cube-export.obj", ReadTestFile(folder / "again.obj"));
    ExpectMatchesGolden("cube-export.mtl", ReadTestFile(folder / "again.mtl"));

    r = Zmdtool(folder, {"import", "again.obj", "BACK.ZMD"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Equal bytes mean that polygon order, corner order and colours all survive the trip through
    // text.
    EXPECT_EQ(ReadTestFile(folder / "BACK.ZMD"), ReadTestFile(folder / "CUBE.ZMD"));
    // The full listing also catches stray files. FolderNames gives sorted names, capitals before
    // small letters.
    const std::vector<std::string> names = {"BACK.ZMD", "CUBE.ZMD", "again.mtl", "again.obj", "cube.mtl", "cube.obj"};
    EXPECT_EQ(FolderNames(folder), names);
}

TEST(Program, TheMaterialFileIsNamedAfterTheObjFileAndFoundAgainOnImport) {
    const fs::path folder = FolderWithCube("material_names");
    ASSERT_EQ(Zmdtool(folder, {"import", "cube.obj", "CUBE.ZMD"}).status, 0);
    struct Case {
        std::string obj;
        std::string mtl;
    };
    // The material file takes over the capitals of the extension, gets .mtl when the obj name has
    // no extension, and has an underscore for a space, which in an mtllib line could separate two
    // names.
    const Case cases[] = {{"My Model.OBJ", "My_Model.MTL"}, {"plain", "plain.mtl"}, {"a.obj", "a.mtl"}};
    for (const Case& c : cases) {
        ProgramResult r = Zmdtool(folder, {"export", "CUBE.ZMD", c.obj});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::exists(folder / c.mtl)) << c.mtl;
        // The newlines on both sides make the match a whole line, so a longer or different name
        // does not pass.
        EXPECT_NE(ReadTestFile(folder / c.obj).find("\nmtllib " + c.mtl + "\n"), std::string::npos) << c.obj;
        r = Zmdtool(folder, {"import", c.obj, "BACK.ZMD"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "") << c.obj;
        EXPECT_EQ(ReadTestFile(folder / "BACK.ZMD"), ReadTestFile(folder / "CUBE.ZMD")) << c.obj;
    }
}

TEST(Program, AFailedCommandWritesNothingAndSaysWhy) {
    const fs::path folder = FolderWithCube("failures");
    // 1000 triangles and one quadrilateral: one polygon too many.
    std::string big = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n";
    for (int i = 0; i < 1000; ++i) big += "f 1 2 3\n";
    // The order 1 2 4 3 walks round the unit square, so the quadrilateral does not cross itself.
    big += "f 1 2 4 3\n";
    WriteTestFile(folder / "big.obj", big);
    // Stands for an earlier model that a failed import must leave alone; its content is checked
    // after the loop, because a list of names would not show an overwrite.
    WriteTestFile(folder / "OUT.ZMD", "old");
    WriteTestFile(folder / "bad.obj", "v 0 0 0\nv 1 0 0\nf 1 2 3\n");
    ASSERT_EQ(Zmdtool(folder, {"import", "cube.obj", "CUBE.ZMD"}).status, 0);
    // A folder in the place of the material file makes the export of taken.obj fail on its second
    // file; the listing then shows that taken.obj was not left behind alone.
    fs::create_directory(folder / "taken.mtl");
    const std::vector<std::string> before = FolderNames(folder);

    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The rendering case must stay last: it adds three files, after which the comparison with
    // before would fail for any case behind it.
    const Case cases[] = {
        {{"import", "big.obj", "OUT.ZMD"},
         "zmdtool: big.obj gives 1001 polygons (1 quadrilateral, 1000 triangles); a model holds at most 1000; "
         "nothing written\n"},
        {{"import", "bad.obj", "OUT.ZMD"},
         "zmdtool: bad.obj: face 1 names a vertex that does not exist (2 vertices in the file); nothing written\n"},
        {{"import", "none.obj", "OUT.ZMD"}, "zmdtool: cannot read none.obj: No such file or directory\n"},
        {{"import", "cube.obj", "no/OUT.ZMD"}, "zmdtool: cannot create no/OUT.ZMD: No such file or directory; nothing written\n"},
        {{"info", "none.ZMD"}, "zmdtool: cannot read none.ZMD: No such file or directory\n"},
        {{"info", "."}, "zmdtool: cannot read .: it is a folder\n"},
        {{"export", "CUBE.ZMD", "no/x.obj"}, "zmdtool: cannot create no/x.obj: No such file or directory; nothing written\n"},
        {{"export", "CUBE.ZMD", "taken.obj"}, "zmdtool: cannot replace taken.mtl: it is a folder, not a regular file; nothing written\n"},
        {{"render", "CUBE.ZMD", "no/x.png"}, "zmdtool: cannot create no/x.png: No such file or directory; nothing written\n"},
        {{"render", "CUBE.ZMD", "f%d.png", "--turntable", "3"}, ""},  // the control case: this one writes
    };
    for (const Case& c : cases) {
        const ProgramResult r = Zmdtool(folder, c.args);
        if (c.message.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
            continue;
        }
        EXPECT_EQ(r.status, 1) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(FolderNames(folder), before) << c.args[0] << " " << c.args[1];
    }
    EXPECT_EQ(ReadTestFile(folder / "OUT.ZMD"), "old");
    std::vector<std::string> after = before;
    for (const char* frame : {"f0.png", "f1.png", "f2.png"}) after.push_back(frame);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(FolderNames(folder), after);
}

// Odd model files, each made from a small model by cutting, extending or patching
// its bytes, and the report that info gives on each.
TEST(Program, InfoReportsOddFilesWithoutChangingThem) {
    const fs::path folder = FreshFolder("info");
    FillModel({
        {3, 32, {{0, 0, 0}, {30, 0, 0}, {0, 30, 0}, {0, 0, 0}}},
        {4, 200, {{0, 0, 0}, {30, 0, 0}, {30, 30, 0}, {0, 30, 0}}},
        {2, 65, {{30, 30, 0}, {5, 5, 5}, {0, 0, 0}, {0, 0, 0}}},
    });
    const std::string good = ModelFileBytes();
    std::string negative = good;
    const int16_t minusFive = -5;
    // Only the count changes; the data of the three polygons stays behind it.
    std::memcpy(negative.data(), &minusFive, 2);
    const std::string over = ManyTriangles(1001);
    // The whole file has 2 + 3 * 50 = 152 bytes. The first 60 hold the count, 3 corner counts, the
    // 48 bytes of X and 7 bytes of Y, so the cut falls inside the second Y value.
    std::string shortFile = good.substr(0, 60);
    const std::pair<const char*, std::string> files[] = {
        {"good", good},
        {"empty", std::string()},
        {"one-byte", std::string(1, '\x02')},
        {"short", shortFile},
        {"long", good + "trailing"},
        {"negative", negative},
        {"over", over},
    };
    for (const auto& [name, bytes] : files) {
        const std::string file = std::string(name) + ".ZMD";
        WriteTestFile(folder / file, bytes);
        const ProgramResult r = Zmdtool(folder, {"info", file});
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
    // Four frames are 360 / 4 = 90 degrees apart, so from yaw 10 they must equal single renders at
    // 10, 100, 190 and 280.
    for (int k = 0; k < 4; ++k) {
        const std::string single = "single" + std::to_string(k) + ".png";
        r = Zmdtool(folder, {"render", "CUBE.ZMD", single, "--yaw", std::to_string(10 + 90 * k), "--pitch", "25",
                             "--distance", "90"});
        ASSERT_EQ(r.status, 0) << r.err;
        char frame[32];
        std::snprintf(frame, sizeof frame, "spin-%03d.png", k);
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
    // The loop below indexes by these sizes, so a wrong one has to end the test before it reads
    // past a picture.
    ASSERT_EQ(one.width, 320u);
    ASSERT_EQ(one.height, 200u);
    ASSERT_EQ(three.width, 960u);
    ASSERT_EQ(three.height, 600u);
    // Counted rather than expected pixel by pixel, so that a broken scale gives one message and
    // not up to 576000.
    int mismatches = 0;
    for (uint32_t y = 0; y < 600; ++y) {
        for (uint32_t x = 0; x < 960; ++x) {
            const size_t big = (y * 960 + x) * 3;
            // Integer division finds the source pixel: x = 7, y = 4 in the large picture comes
            // from x = 2, y = 1, at byte (320 + 2) * 3 = 966.
            const size_t small = ((y / 3) * 320 + x / 3) * 3;
            mismatches += std::memcmp(&three.rgb[big], &one.rgb[small], 3) != 0;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
