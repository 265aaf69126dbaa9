// export --scale S: the model is scaled on the way out, so that a model imported
// with --scale S goes back to its source's size with --scale 1/S.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/model.h"
#include "model/model_codec.h"
#include "zmdtool/cli/command_line.h"
#include "zmdtool/cli/tests/run_program.h"
#include "zmdtool/tests/gltf_validator.h"
#include "zmdtool/tests/golden.h"
#include "zmdtool/tests/model_fixture.h"

using zmdtool::ExpectValidGltf;
using zmdtool::FillModel;
using zmdtool::FreshFolder;
using zmdtool::ModelBytes;
using zmdtool::ParseCommandLine;
using zmdtool::ProgramResult;
using zmdtool::ReadTestFile;
using zmdtool::RunProgram;
using zmdtool::ToolCommand;
using zmdtool::WriteTestFile;

namespace {

namespace fs = std::filesystem;

// Builds the expected result by hand as a second model and compares whole files, so anything
// besides the corners that changed on the way out and back would show too.
TEST(ExportScale, ScalesEveryCornerOnTheWayOutThroughEveryFormat) {
    const fs::path folder = FreshFolder("export-scale");
    FillModel({
        {4, 32, {{1, 2, 3}, {5, 2, 3}, {5, 6, 3}, {1, 6, -3}}},
        {3, 150, {{-1.5f, 0.25f, 7}, {0, 1, 0}, {3, 0, 0}, {0, 0, 0}}},
    });
    // Taken before the next FillModel, which replaces the model that ModelBytes reads.
    const std::string model = ModelBytes();
    WriteTestFile(folder / "IN.ZMD", model);
    // The same polygons with each coordinate times 4: (-1.5, 0.25, 7) becomes (-6, 1, 28).
    FillModel({
        {4, 32, {{4, 8, 12}, {20, 8, 12}, {20, 24, 12}, {4, 24, -12}}},
        {3, 150, {{-6, 1, 28}, {0, 4, 0}, {12, 0, 0}, {0, 0, 0}}},
    });
    const std::string fourTimes = ModelBytes();
    for (const char* out : {"big.glb", "big.obj"}) {
        SCOPED_TRACE(out);
        ProgramResult r = RunProgram(folder, ZMDTOOL_PROGRAM, {"export", "IN.ZMD", out, "--scale", "4"});
        ASSERT_EQ(r.status, 0) << r.err;
        // The scale of 1 must be spelled out, because import without --scale or --fit resizes the
        // model to the start view.
        r = RunProgram(folder, ZMDTOOL_PROGRAM, {"import", out, "BIG.ZMD", "--scale", "1"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadTestFile(folder / "BIG.ZMD"), fourTimes);
        // And back to the model's own size.
        r = RunProgram(folder, ZMDTOOL_PROGRAM, {"import", out, "BACK.ZMD", "--scale", "0.25"});
        ASSERT_EQ(r.status, 0) << r.err;
        // Both 4 and 0.25 are powers of two, so scaling these coordinates loses no bits and the
        // bytes can match exactly.
        EXPECT_EQ(ReadTestFile(folder / "BACK.ZMD"), model);
    }
    // Checks the file left by the loop's first pass, so it has to follow the loop.
    ExpectValidGltf(folder / "big.glb");
}

TEST(ExportScale, TheCommandLineTakesAPositiveFiniteScale) {
    auto parse = [](std::vector<std::string> words, ToolCommand& command, std::string& error) {
        words.insert(words.begin(), "zmdtool");
        std::vector<const char*> argv;
        for (const std::string& w : words) argv.push_back(w.c_str());
        return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), command, error);
    };
    ToolCommand command;
    std::string error;
    ASSERT_TRUE(parse({"export", "A.ZMD", "a.glb", "--scale=0.001"}, command, error)) << error;
    // 0.001 has no exact binary form; equality holds when the text is read to the same nearest
    // double as the literal.
    EXPECT_EQ(command.exporting.scale, 0.001);
    ASSERT_TRUE(parse({"export", "A.ZMD", "a.obj"}, command, error)) << error;
    // The 0.001 from the previous parse must not survive in the reused command.
    EXPECT_EQ(command.exporting.scale, 1.0);
    // 1e999 is too large for a double and is refused just like "inf"; "-2" is read as the option's
    // value and then fails the range.
    for (const char* bad : {"0", "-2", "nan", "inf", "1e999", "x"}) {
        EXPECT_FALSE(parse({"export", "A.ZMD", "a.obj", "--scale", bad}, command, error)) << bad;
        EXPECT_EQ(error, std::string("--scale needs a finite number above 0, not '") + bad + "'");
    }
}

}  // namespace
