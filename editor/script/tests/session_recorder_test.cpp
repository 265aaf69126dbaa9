#include "editor/script/session_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/platform.h"
#include "editor/core/editor_state.h"
#include "model/model.h"
#include "editor/core/model_file.h"
#include "editor/core/tests/editor_fixture.h"
#include "editor/script/host_recording_file.h"

using facetine::EditorFixture;
using facetine::OpenRecordingFile;
using facetine::RecordFrame;
using facetine::RecordingSink;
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
    RecordingSink sink;
    ASSERT_TRUE(OpenRecordingFile("session.txt", sink, reason)) << reason;
    StartRecording(sink);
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
    RecordingSink sink;
    EXPECT_FALSE(OpenRecordingFile("no/such/folder/session.txt", sink, reason));
    EXPECT_EQ(reason, "cannot create no/such/folder/session.txt: No such file or directory");
}

// A write that fails ends the recording's writing: nothing more is tried, and the
// end of the recording says why, as does a finish that fails.
TEST_F(SessionRecorder, TheFirstFailedWriteIsTheRecordingsReason) {
    Start();
    struct Case {
        int failingWrite;  // the number of the write that fails, or 0
        bool finishFails;
        const char* reason;  // what StopRecording says, or "" when it succeeds
    };
    const Case cases[] = {
        {0, false, ""},
        {2, false, "write 2 failed"},
        {2, true, "write 2 failed"},
        {0, true, "finish failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::vector<std::string> written;
        int writes = 0;
        RecordingSink sink;
        sink.write = [&](const std::string& text, std::string& why) {
            if (++writes == c.failingWrite) {
                why = "write " + std::to_string(writes) + " failed";
                return false;
            }
            written.push_back(text);
            return true;
        };
        sink.finish = [&](std::string& why) {
            if (c.finishFails) why = "finish failed";
            return !c.finishFails;
        };
        StartRecording(sink);
        for (int frame = 0; frame < 3; ++frame) {
            HostPushKey(static_cast<uint8_t>('z'));
            RecordFrame();
            ASSERT_TRUE(RunFrame());
        }
        std::string reason;
        EXPECT_EQ(StopRecording(reason), *c.reason == '\0');
        EXPECT_EQ(reason, c.reason);
        // The heading and one text a frame with input; none after a failed one.
        EXPECT_EQ(writes, c.failingWrite ? c.failingWrite : 4);
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(written[0], "# FACETINE session\n");
    }
}

}  // namespace
