#include "editor/core/frame_loop.h"

#include <gtest/gtest.h>

#include "display/input.h"
#include "display/palette.h"
#include "editor/core/editor_state.h"
#include "model/model.h"
#include "editor/core/model_file.h"
#include "editor/core/tests/editor_fixture.h"
#include "view3d/camera.h"

using display::CurrentVideoMode;
using display::DacDataWrites;
using display::DacPalette;
using display::FRAME_BYTES;
using display::VIDEO_MODE_GRAPHICS;
using display::VIDEO_MODE_TEXT;
using facetine::EditorFixture;
using facetine::RunFrame;
using facetine::StopEditor;
using model::ClearModel;
using model::EncodeModel;

namespace {

using FrameLoop = EditorFixture;

TEST_F(FrameLoop, StartUpSetsTheInitialStateAndLoadsTheModel) {
    // A file of two polygons, written through the encoder of a model set up here.
    ClearModel();
    polygonCount = 2;
    vertexCount[0] = 3;
    vertexCount[1] = 4;
    colour[0] = 17;
    colour[1] = 250;
    coordX[7] = 42.0f;
    const std::vector<uint8_t> file = EncodeModel();
    ClearModel();
    editor.cursorStep = 2;
    editor.backgroundIndex = 3;

    Start(&file);
    EXPECT_EQ(CurrentVideoMode(), VIDEO_MODE_GRAPHICS);
    EXPECT_EQ(polygonCount, 2);
    EXPECT_EQ(coordX[7], 42.0f);
    EXPECT_EQ(colour[1], 250);
    EXPECT_EQ(editor.cursorStep, 5);
    EXPECT_EQ(editor.cursorColour, 32);
    EXPECT_EQ(editor.pointerX, 160);
    EXPECT_EQ(editor.pointerY, 100);
    EXPECT_EQ(editor.cameraDistance, 300.0f);
    EXPECT_EQ(editor.selectedPolygon, -1);
    EXPECT_EQ(editor.selectedVertexPolygon, -1);
    EXPECT_EQ(editor.selectedVertexIndex, -1);
    EXPECT_EQ(editor.backgroundIndex, 0);
    EXPECT_EQ(editor.lastKey, 0);
    EXPECT_EQ(RowOffsets[199], 63680);
    EXPECT_EQ(DacDataWrites, 3u * (64 + 128 + 192 + 256)) << "the four ramps";
    EXPECT_EQ(DacPalette[3 * 255 + 0], 8);
    EXPECT_EQ(DacPalette[3 * 255 + 1], 16);
    EXPECT_EQ(DacPalette[3 * 255 + 2], 63);
    EXPECT_EQ(camera.nearDistance, 1.0f);
    EXPECT_EQ(Screen(), std::vector<uint8_t>(FRAME_BYTES, 0)) << "the mode switch clears the screen";
}

TEST_F(FrameLoop, StopEditorReturnsToTextModeWithoutSaving) {
    Start();
    HostSetStatusByte(0);
    StopEditor();
    EXPECT_EQ(CurrentVideoMode(), VIDEO_MODE_TEXT);
    EXPECT_FALSE(std::filesystem::exists("FACETINE.ZMD"));
}

// The pointer pixel goes into video memory after the copy, never into the frame
// buffer; its colour is 191 on background 0.
TEST_F(FrameLoop, EmptyFrameShowsTheBackgroundAndThePointer) {
    Start();
    EXPECT_TRUE(RunFrame());
    ExpectShown(0, 160, 100, 191, "first frame");
}

// The key of a frame is read after the frame was cleared: "z" shows its background
// from the next frame on, while the pointer of the same frame already takes the
// colour of the new background. One key per frame, however many wait.
TEST_F(FrameLoop, KeyShowsInTheNextFrameOneKeyPerFrame) {
    Start();
    for (int i = 0; i < 7; ++i) HostPushKey('z');
    const uint8_t backgrounds[5] = {0, 32, 230, 120, 191};
    for (int frame = 0; frame < 7; ++frame) {
        ASSERT_TRUE(RunFrame());
        const int drawnWith = frame % 5;       // index at the start of this frame
        const int afterKey = (frame + 1) % 5;  // index once this frame's key ran
        EXPECT_EQ(editor.backgroundIndex, afterKey) << frame;
        ExpectShown(backgrounds[drawnWith], 160, 100, afterKey == 0 ? 191 : 0, "frame " + std::to_string(frame));
        EXPECT_EQ(HostKeysBuffered(), 6 - frame) << frame;
    }
    ASSERT_TRUE(RunFrame());
    ExpectShown(backgrounds[2], 160, 100, 0, "after the keys");
}

// Only lower-case q ends the loop: Q and the extended code 113 do not.
TEST_F(FrameLoop, OnlyLowerCaseQEndsTheLoop) {
    Start();
    HostPushKey('Q');
    HostPushExtendedKey(113);
    HostPushKey('q');
    EXPECT_TRUE(RunFrame());
    EXPECT_EQ(editor.lastKey, 81);
    EXPECT_TRUE(RunFrame());
    EXPECT_EQ(editor.lastKey, 0) << "after an extended key";
    EXPECT_EQ(HostKeysBuffered(), 1) << "the 0 and the scan code were read in one frame";
    EXPECT_FALSE(RunFrame());
    EXPECT_EQ(editor.lastKey, 113);
    ExpectShown(0, 160, 100, 191, "the frame of q is still shown");
}

TEST_F(FrameLoop, F1TogglesTheKeyList) {
    Start();
    HostPushExtendedKey(59);
    HostPushExtendedKey(59);
    RunFrame();
    EXPECT_EQ(editor.keyListShown, 1);
    EXPECT_EQ(editor.lastKey, 0);
    RunFrame();
    EXPECT_EQ(editor.keyListShown, 0);
}

// Enter saves only while a Shift key is held, and saving changes nothing else.
TEST_F(FrameLoop, ShiftEnterSavesTheModel) {
    ClearModel();
    polygonCount = 1;
    vertexCount[0] = 4;
    colour[0] = 9;
    coordZ[3] = -8.5f;
    const std::vector<uint8_t> file = EncodeModel();
    Start(&file);
    std::filesystem::remove("FACETINE.ZMD");

    struct SaveCase {
        uint8_t flags;
        bool saves;
    };
    const SaveCase cases[] = {{0x00, false}, {0x40 | 0x04 | 0x08, false}, {0x01, true}, {0x02, true}, {0x43, true}};
    for (const SaveCase& c : cases) {
        std::filesystem::remove("FACETINE.ZMD");
        HostSetStatusByte(c.flags);
        HostPushKey(13);
        EXPECT_TRUE(RunFrame());
        EXPECT_EQ(std::filesystem::exists("FACETINE.ZMD"), c.saves) << int(c.flags);
        if (c.saves) {
            EXPECT_EQ(script_runner::ReadBytes("FACETINE.ZMD"), file) << int(c.flags);
        }
        EXPECT_EQ(editor.lastKey, 13);
        EXPECT_EQ(polygonCount, 1);
    }
}

struct MouseCase {
    const char* name;
    int16_t startX, startY;
    float startDistance;
    int32_t dx, dy;
    int16_t buttons;
    int16_t expectX, expectY;
    float expectDistance;
    float expectYaw, expectPitch;
};

// No button moves the pointer (held on the screen); the left button alone turns
// the camera; any other state zooms, never below 0.
TEST_F(FrameLoop, MouseMovesThePointerTurnsOrZooms) {
    const MouseCase cases[] = {
        {"pointer moves", 160, 100, 300, 5, -7, 0, 165, 93, 300, 0, 0},
        {"pointer held at the right and bottom", 300, 190, 300, 5000, 5000, 0, 319, 199, 300, 0, 0},
        {"pointer held at the left and top", 3, 4, 300, -32768, -32768, 0, 0, 0, 300, 0, 0},
        {"far past an edge in one go", 319, 199, 300, 32767, 32767, 0, 319, 199, 300, 0, 0},
        {"back off the edge at once", 319, 0, 300, -1, 1, 0, 318, 1, 300, 0, 0},
        {"left turns, pointer stays", 10, 20, 300, 5, -3, 1, 10, 20, 300, -5, 3},
        {"right zooms", 10, 20, 300, 5, -3, 2, 10, 20, 302, 0, 0},
        {"middle zooms", 10, 20, 300, -50, -60, 4, 10, 20, 190, 0, 0},
        {"left and right zoom", 10, 20, 300, 7, 0, 3, 10, 20, 307, 0, 0},
        {"zoom stops at 0", 10, 20, 300, -200, -200, 2, 10, 20, 0, 0, 0},
        {"zoom in steps of whole mickeys", 10, 20, 0.5f, 0, -1, 2, 10, 20, 0, 0, 0},
    };
    for (const MouseCase& c : cases) {
        Start();
        editor.pointerX = c.startX;
        editor.pointerY = c.startY;
        editor.cameraDistance = c.startDistance;
        HostAddMouseMotion(c.dx, c.dy);
        HostSetMouseButtons(c.buttons);
        RunFrame();
        EXPECT_EQ(editor.pointerX, c.expectX) << c.name;
        EXPECT_EQ(editor.pointerY, c.expectY) << c.name;
        EXPECT_EQ(editor.cameraDistance, c.expectDistance) << c.name;
        EXPECT_EQ(camera.yaw, c.expectYaw) << c.name;
        EXPECT_EQ(camera.pitch, c.expectPitch) << c.name;
        ExpectShown(0, c.expectX, c.expectY, 191, c.name);
    }
}

// A button latched in one frame does not stay: the editor clears MouseButtons
// before each poll, so the next frame without a button moves the pointer again.
TEST_F(FrameLoop, ReleasedButtonMovesThePointerAgain) {
    Start();
    HostAddMouseMotion(4, 4);
    HostSetMouseButtons(2);
    RunFrame();
    HostAddMouseMotion(4, 4);
    HostSetMouseButtons(0);
    RunFrame();
    EXPECT_EQ(editor.pointerX, 164);
    EXPECT_EQ(editor.pointerY, 104);
    EXPECT_EQ(editor.cameraDistance, 308.0f);
}

}  // namespace
