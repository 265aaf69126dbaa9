#include "editor/core/frame_loop.h"

#include <cstring>

#include "display/display.h"
#include "display/input.h"
#include "display/palette.h"
#include "display/platform.h"
#include "editor/core/dispatch_key.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "model/model.h"
#include "editor/core/model_file.h"
#include "editor/core/mouse.h"
#include "editor/core/readouts.h"
#include "editor/core/scene.h"
#include "view3d/camera.h"

using display::EndKeyCommand;
using display::FRAME_BYTES;
using display::KeyStatusForCommand;
using display::LoadColourRamps;
using display::ReadTimerTicks;
using display::ResetPlatform;
using display::SCREEN_HEIGHT;
using display::SCREEN_WIDTH;
using facetine::RunFrame;
using facetine::StartEditor;
using facetine::StopEditor;
using model::ClearModel;
using model::PlaceEye;

bool (*HostBeforeFrame)() = nullptr;

namespace facetine {

namespace {
uint8_t frameStorage[FRAME_BYTES];
constexpr int16_t QUIT_KEY = 113;  // lower-case q
}  // namespace

uint8_t PointerColour() { return editor.backgroundIndex == 0 ? 191 : 0; }

void StartProgram() {
    ResetPlatform();
    camera = Camera{};
    InitCameraConstants();
}

void StartEditor() {
    editor = EditorState{};

    // The frame and the model's blocks, cleared when they are taken.
    std::memset(frameStorage, 0, sizeof frameStorage);
    FrameBuffer = frameStorage;
    ClearModel();

    SetGraphicsMode();
    InitRowOffsets();

    LoadColourRamps();

    LoadModel();
    ResetHistory();
    camera.nearDistance = 1.0f;
}

bool RunFrame() {
    // 1. Clear.
    FillFrame(FrameBuffer, BACKGROUND_COLOURS[editor.backgroundIndex]);

    // 2. Mouse: the pointer moves, the camera turns or its distance changes.
    HandleMouse();

    // 3. Eye: on the origin, then backed off along the view by the distance.
    PlaceEye(editor.cameraOrigin, editor.cameraDistance);

    // 4-7. Scene: the polygons in list order, the pending-corner markers, the
    // selected-corner marker and the cursor figure; the markers flash with the timer.
    DrawScene(static_cast<uint32_t>(ReadTimerTicks()));

    // 8. At most one key; further waiting keys stay for later frames. Its command
    // reads the status byte as it was when the key was typed.
    if (KeyWaiting()) {
        const uint8_t statusBefore = KeyStatusForCommand();
        DispatchKey();
        EndKeyCommand(statusBefore);
    }

    // 9. Readouts, then the key list over them while it is shown.
    DrawReadouts();
    if (editor.keyListShown == 1) DrawKeyList();

    // 10. Show the frame.
    CopyFrame(VideoMemory, FrameBuffer);

    // 11. The pointer is written straight into video memory, never into the frame.
    if (editor.pointerX >= 0 && editor.pointerX < SCREEN_WIDTH && editor.pointerY >= 0 &&
        editor.pointerY < SCREEN_HEIGHT)
        VideoMemory[SCREEN_WIDTH * editor.pointerY + editor.pointerX] = PointerColour();

    // 12. Only lower-case q ends the loop.
    return editor.lastKey != QUIT_KEY;
}

void StopEditor() { SetTextMode(); }

}  // namespace facetine

void RunEditor() {
    StartEditor();
    while ((!HostBeforeFrame || HostBeforeFrame()) && RunFrame()) {
    }
    StopEditor();
}
