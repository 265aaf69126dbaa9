// The program run headless on scripts: what it writes, byte for byte.
#include <gtest/gtest.h>

#include <cstring>

#include "model/model.h"
#include "editor/core/model_file.h"
#include "editor/script/tests/script_runner.h"

using model::ClearModel;
using model::EncodeModel;

namespace {

using script_runner::ExpectMatchesGolden;
using script_runner::ReadBytes;
using script_runner::RunScript;
using Bytes = std::vector<uint8_t>;

// A model file of count polygons with varied corners and colours.
Bytes ModelFile(int count) {
    ClearModel();
    polygonCount = static_cast<int16_t>(count);
    for (int i = 0; i < count; ++i) {
        vertexCount[i] = static_cast<uint8_t>(3 + i % 2);
        colour[i] = static_cast<uint8_t>(1 + (i * 13) % 62);
        for (int k = 0; k < 4; ++k) {
            coordX[4 * i + k] = static_cast<float>((i % 10) * 20 - 90 + (k == 1 || k == 2 ? 15 : 0));
            coordY[4 * i + k] = static_cast<float>((i / 10) * 20 - 90 + (k >= 2 ? 15 : 0));
            coordZ[4 * i + k] = static_cast<float>(i % 3) * 5.0f;
        }
    }
    return EncodeModel();
}

// A short session: the pointer moves, the background changes, the key list is
// toggled, Shift+Enter saves, then the screen, the palette and the model are
// compared with their expected files.
// Each key the full buffer loses is told with the line that typed it; the frames
// are those of the keys that fit, and the run's status stays 0.
TEST(HeadlessRun, DroppedKeysAreToldWithTheirLines) {
    // Sixteen z keys on lines 2 to 17: the last does not fit. A frame reads one;
    // of "zz" on line 19 the second does not fit, nor F1 on line 20.
    std::string script = "# background changes\n";
    for (int i = 0; i < 16; ++i) script += "key z\n";
    script += "frame\ntext zz\next F1\nframe 40\nraw s.raw\n";
    const script_runner::ScriptRun run = RunScript(script);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errorOutput,
              "facetine: script line 17: the keyboard buffer is full (15 keys): key 122 is dropped\n"
              "facetine: script line 19: the keyboard buffer is full (15 keys): key 122 is dropped\n"
              "facetine: script line 20: the keyboard buffer is full (15 keys): ext 59 is dropped\n");
    // The frames are those of the 16 z keys that fit, and no F1.
    const script_runner::ScriptRun fitting = RunScript("text zzzzzzzzzzzzzzz\nframe\nkey z\nframe 40\nraw s.raw\n");
    ASSERT_EQ(fitting.exitCode, 0) << fitting.errorOutput;
    EXPECT_EQ(fitting.errorOutput, "");
    EXPECT_EQ(ReadBytes(run.File("s.raw")), ReadBytes(fitting.File("s.raw")));
}

TEST(HeadlessRun, SessionSavesTheModelAndDumpsTheScreen) {
    const Bytes model = ModelFile(12);
    const char* script =
        "# pointer up and left, background 1, save with left Shift\n"
        "mouse -40 -30\n"
        "frame\n"
        "key 122\n"
        "ext 59\n"
        "frame 2\n"
        "flags 2\n"
        "key 13\n"
        "frame\n"
        "flags 0\n"
        "mouse 7 9 0\n"
        "frame\n"
        "raw screen.raw\n"
        "dump screen.png\n"
        "palette dac.bin\n";
    const script_runner::ScriptRun run = RunScript(script, model);
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput;
    EXPECT_EQ(run.errorOutput, "");
    EXPECT_EQ(ReadBytes(run.File("FACETINE.ZMD")), model) << "saving writes the model as loaded";
    ExpectMatchesGolden(run.File("FACETINE.ZMD"), "session_saved.zmd");
    ExpectMatchesGolden(run.File("screen.raw"), "session_screen.raw");
    ExpectMatchesGolden(run.File("screen.png"), "session_screen.png");
    ExpectMatchesGolden(run.File("dac.bin"), "startup_palette.bin");

    const Bytes screen = ReadBytes(run.File("screen.raw"));
    ASSERT_EQ(screen.size(), 64000u);
    EXPECT_EQ(screen[320 * 79 + 127], 0) << "pointer pixel on background 1 is colour 0";
    EXPECT_EQ(screen[320 * 199 + 319], 32) << "background 1";
}

TEST(HeadlessRun, SameScriptSameBytes) {
    const char* script = "mouse 3 4\nframe 3\nkey 122\nframe\nraw a.raw\ndump a.png\n";
    const script_runner::ScriptRun first = RunScript(script, ModelFile(3));
    const script_runner::ScriptRun second = RunScript(script, ModelFile(3));
    ASSERT_EQ(first.exitCode, 0) << first.errorOutput;
    ASSERT_EQ(second.exitCode, 0) << second.errorOutput;
    EXPECT_EQ(ReadBytes(first.File("a.raw")), ReadBytes(second.File("a.raw")));
    EXPECT_EQ(ReadBytes(first.File("a.png")), ReadBytes(second.File("a.png")));
}

// A bad line stops the run with its number and what was expected; what came before
// it ran, nothing after it does.
TEST(HeadlessRun, BadLineStopsTheRun) {
    const script_runner::ScriptRun run = RunScript("frame\nraw before.raw\n\n# fine\nmouse 1\nraw after.raw\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errorOutput, "facetine: script line 5: mouse: expected a motion DY -32768..32767\n");
    EXPECT_TRUE(run.Has("before.raw"));
    EXPECT_FALSE(run.Has("after.raw"));
}

// Lower-case q ends the run after its frame; later lines, even bad ones, are not
// read. Q and the extended code 113 do not end it.
TEST(HeadlessRun, LowerCaseQEndsTheRun) {
    const script_runner::ScriptRun run =
        RunScript("key 81\next 113\nframe 2\nraw still.raw\nkey 113\nkey 122\nframe 5\nraw never.raw\nnonsense\n");
    EXPECT_EQ(run.exitCode, 0) << run.errorOutput;
    EXPECT_EQ(run.errorOutput, "");
    EXPECT_TRUE(run.Has("still.raw"));
    EXPECT_FALSE(run.Has("never.raw"));
}

// The buffer takes 15 keys; with 17 "z" typed at once, two are lost, and the
// background cycles 15 times: back to 0.
TEST(HeadlessRun, KeyBufferDropsWhatDoesNotFit) {
    const script_runner::ScriptRun run = RunScript("text zzzzzzzzzzzzzzzzz\nframe 20\nraw s.raw\n");
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput;
    EXPECT_EQ(run.errorOutput,
              "facetine: script line 1: the keyboard buffer is full (15 keys): key 122 is dropped\n"
              "facetine: script line 1: the keyboard buffer is full (15 keys): key 122 is dropped\n");
    const Bytes screen = ReadBytes(run.File("s.raw"));
    ASSERT_EQ(screen.size(), 64000u);
    EXPECT_EQ(screen[320 * 100 + 160], 191) << "pointer on background 0";
    EXPECT_EQ(Bytes(screen.end() - 320, screen.end()), Bytes(320, 0)) << "background 0";
}

// A save that the file system refuses part way (here: a file size limit below the
// model's size) leaves the old file as it was and says so on standard error.
TEST(HeadlessRun, FailedSaveLeavesTheOldFile) {
    const Bytes model = ModelFile(1000);
    ASSERT_EQ(model.size(), 50002u);
    const script_runner::ScriptRun run = RunScript("flags 1\nkey 13\nframe\nframe\npalette p.bin\n", model, 40 * 512);
    EXPECT_EQ(run.exitCode, 1) << "a failed save fails the run";
    EXPECT_EQ(run.errorOutput, "FACETINE.ZMD NOT SAVED: cannot write FACETINE.ZMD: File too large\n");
    EXPECT_EQ(ReadBytes(run.File("FACETINE.ZMD")), model);
    EXPECT_EQ(ReadBytes(run.File("p.bin")).size(), 768u) << "the script runs to its end";
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(run.folder)) files += entry.is_regular_file();
    EXPECT_EQ(files, 3u) << "only the script, the model and the palette: no temporary is left";
}

TEST(HeadlessRun, ScriptFromStandardInput) {
    const script_runner::ScriptRun run = RunScript("");
    const childproc::Result result =
        script_runner::RunFacetine(run.folder, {"--headless", "--script", "-"}, "key 122\nframe 2\nraw s.raw\n");
    ASSERT_EQ(result.status, 0) << result.err;
    const Bytes screen = ReadBytes(run.File("s.raw"));
    ASSERT_EQ(screen.size(), 64000u);
    EXPECT_EQ(Bytes(screen.end() - 320, screen.end()), Bytes(320, 32));
}

TEST(HeadlessRun, UnwritableOutputFails) {
    const script_runner::ScriptRun run = RunScript("frame\nraw no/such/folder/s.raw\nraw after.raw\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errorOutput,
              "facetine: script line 2: cannot create no/such/folder/s.raw: No such file or directory\n");
    EXPECT_FALSE(run.Has("after.raw"));
}

TEST(HeadlessRun, MissingScriptFileFails) {
    const script_runner::ScriptRun run = RunScript("");
    const childproc::Result result = script_runner::RunFacetine(run.folder, {"--headless", "--script", "missing.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "facetine: cannot open script missing.txt: No such file or directory\n");
}

}  // namespace
