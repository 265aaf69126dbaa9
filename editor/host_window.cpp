/*
 * Starts the program, opens an SDL window from the options and runs the editor with a hook called
 * before its frames, turning window and recording failures into the exit status.
 */
#include "editor/host_window.h"

#include <cstdio>
#include <string>

#include "display/host_sdl.h"
#include "editor/frame_loop.h"
#include "editor/session_recorder.h"

namespace {
bool recordingOn = false;

bool BeforeFrame() {
    // A false result goes back before RecordFrame is reached, so nothing is recorded for that
    // call.
    if (!PresentAndPoll()) return false;
    if (recordingOn) RecordFrame();
    return true;
}
}  // namespace

int RunWindow(const Options& options) {
    StartProgram();
    WindowSettings settings;
    settings.scale = options.scale;
    settings.aspect = options.aspect;
    settings.fullscreen = options.fullscreen;
    settings.vsync = options.vsync;
    std::string reason;
    if (!OpenWindow(settings, reason)) {
        std::fprintf(stderr, "facetine: cannot open the window: %s\n", reason.c_str());
        return 1;
    }
    recordingOn = !options.record.empty();
    if (recordingOn && !StartRecording(options.record.c_str(), reason)) {
        std::fprintf(stderr, "facetine: %s\n", reason.c_str());
        CloseWindow();
        return 1;
    }
    HostBeforeFrame = BeforeFrame;
    RunEditor();
    HostBeforeFrame = nullptr;
    CloseWindow();
    int status = 0;
    // The window is already closed here, so a failed recording changes only the message and the
    // exit status.
    if (recordingOn && !StopRecording(reason)) {
        std::fprintf(stderr, "facetine: recording incomplete: %s\n", reason.c_str());
        status = 1;
    }
    return status;
}
