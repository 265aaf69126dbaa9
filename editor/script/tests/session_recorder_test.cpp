#include "editor/script/session_recorder.h"

#include <gtest/gtest.h>

#include "display/platform.h"
#include "editor/core/editor_state.h"
#include "model/model.h"
#include "editor/core/model_file.h"
#include "editor/core/tests/editor_fixture.h"

using facetine::EditorFixture;
using facetine::RecordFrame;
using facetine::RunFrame;
using facetine::StartRecording;
using facetine::StopRecording;
using model::ClearModel;
using model::EncodeModel;

namespace {

using SessionRecorder = EditorFixture;

// Input of one frame of a simulated window session.
struct FrameInput {
    uint32_t ticks;  // tick count at the frame (as the window's clock sets it)
    uint8_t flags;
    int32_t dx, dy;
    int16_t buttons;
    const char* keys;  // character codes; '\x01' + scan code marks an extended key
};

void Feed(const FrameInput& input) {
    HostSetTicks(input.ticks);
    HostSetStatusByte(input.flags);
    HostAddMouseMotion(input.dx, input.dy);
    HostSetMouseButtons(input.buttons);
    for (const char* k = input.keys; *k; ++k) {
        if (*k == '\x01') HostPushExtendedKey(static_cast<uint8_t>(*++k));
        else HostPushKey(static_cast<uint8_t>(*k));
    }
}

// A recorded session is a script: its text says, frame by frame, what came in (a
// frame with input is written at once, frames without input as one run; keys by
// name where they have one), and
// replaying it headless gives the same screen and the same saved model.
TEST_F(SessionRecorder, RecordingReplaysToTheSameFrameAndModel) {
    ClearModel();
    polygonCount = 2;
    vertexCount[0] = vertexCount[1] = 3;
    colour[0] = 5;
    colour[1] = 70;
    coordY[6] = 12.5f;
    const std::vector<uint8_t> model = EncodeModel();
    Start(&model);

    std::string reason;
    ASSERT_TRUE(StartRecording("session.txt", reason)) << reason;
    // clang-format off
    const FrameInput frames[] = {
        {0, 0, 0, 0, 0, ""},
        {0, 0, 0, 0, 0, ""},
        {1, 0, -12, 5, 0, "z"},
        {1, 0, 0, 0, 0, "\x01;zz"},  // F1 (scan 59) and two z at once: one per frame
        {2, 0, 30, 0, 1, ""},        // turning the camera
        {2, 0, 0, 0, 0, ""},
        {2, 2, 0, 0, 0, "\r"},      // left Shift held: save
        {5, 0, 0, 0, 2, ""},
        {5, 0, 0, -9, 2, ""},
        {5, 0, 3, 3, 0, "Q"},
        {5, 0, 0, 0, 0, "5\x01\x54"},  // a digit, and Shift+F1 (scan 84): numbers
        {5, 0, 0, 0, 0, ""},
        {5, 0, 0, 0, 0, ""},
    };
    // clang-format on
    for (const FrameInput& f : frames) {
        Feed(f);
        RecordFrame();
        ASSERT_TRUE(RunFrame());
    }
    ASSERT_TRUE(StopRecording(reason)) << reason;
    const std::vector<uint8_t> screen = Screen();
    EXPECT_EQ(editor.backgroundIndex, 3);

    const std::string expected =
        "# FACETINE session\n"
        "frame 2\n"
        "tick 1\nmouse -12 5 0\nkey z\n"
        "frame\n"
        "ext F1\nkey z\nkey z\n"
        "frame\n"
        "tick 1\nmouse 30 0 1\n"
        "frame\n"
        "mouse 0 0 0\n"
        "frame\n"
        "flags 2\nkey Enter\n"
        "frame\n"
        "tick 3\nflags 0\nmouse 0 0 2\n"
        "frame\n"
        "mouse 0 -9 2\n"
        "frame\n"
        "mouse 3 3 0\nkey Q\n"
        "frame\n"
        "key 53\next 84\n"
        "frame\n"
        "frame 2\n";
    const std::string recorded = script_runner::ReadText("session.txt");
    EXPECT_EQ(recorded, expected);

    const script_runner::ScriptRun replay = script_runner::RunScript(recorded + "raw final.raw\n", model);
    ASSERT_EQ(replay.exitCode, 0) << replay.errorOutput;
    EXPECT_EQ(script_runner::ReadBytes(replay.File("final.raw")), screen);
    EXPECT_EQ(script_runner::ReadBytes(replay.File("FACETINE.ZMD")), script_runner::ReadBytes("FACETINE.ZMD"));
}

TEST_F(SessionRecorder, UnwritableRecordingIsRefused) {
    Start();
    std::string reason;
    EXPECT_FALSE(StartRecording("no/such/folder/session.txt", reason));
    EXPECT_EQ(reason, "cannot create no/such/folder/session.txt: No such file or directory");
}

}  // namespace
