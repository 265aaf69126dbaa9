#include "editor/app/host_window.h"

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "display/host_sdl.h"
#include "editor/core/frame_loop.h"
#include "editor/core/history.h"
#include "editor/core/model_file.h"
#include "editor/script/session_recorder.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto NOTE_TIME = std::chrono::seconds(4);  // how long the title tells of a save or a picture

bool recordingOn = false;

// ---- Ending: q, the window closed, or a signal; unsaved changes are kept first ----

volatile sig_atomic_t stopSignal = 0;

void OnStopSignal(int signal) { stopSignal = signal; }

// SIGTERM and SIGHUP (the session ends) and SIGINT (Ctrl+C where it was started) end
// the run between two frames, as closing the window does.
void CatchStopSignals() {
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal, &action, nullptr);
}

bool keepArmed = false;  // while the editor holds a model that may be unsaved

// Writes a model with unsaved changes to "<model file>.unsaved", the way a save
// writes, once. The model file stays as it is. 0, or 1 when the changes could not
// be written.
int KeepUnsavedChanges() {
    if (!keepArmed) return 0;
    keepArmed = false;
    if (!ModelUnsaved()) return 0;
    const std::string path = ModelPath() + ".unsaved";
    std::string reason;
    if (SaveModelFile(path.c_str(), reason)) {
        std::fprintf(stderr, "facetine: unsaved changes kept in %s\n", path.c_str());
        return 0;
    }
    std::fprintf(stderr, "facetine: unsaved changes NOT KEPT in %s: %s\n", path.c_str(), reason.c_str());
    return 1;
}

// A library that ends the process itself (Xlib does when the display goes away) ends
// it through exit: the changes are kept then too.
void KeepUnsavedChangesAtExit() { KeepUnsavedChanges(); }

// ---- The title: the model file's name, " *" while unsaved, news of a save or a picture ----

struct TitleNews {
    uint32_t saves = 0;
    uint32_t screenshots = 0;
    std::string text;
    Clock::time_point ends;
    bool saved = false;     // the text says "saved": true only until the next change
    bool loadTold = false;  // what the loaded file departs in has been shown
};
TitleNews news;

std::string FileName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.empty() ? path : name;
}

std::string Title(bool unsaved) {
    return "FACETINE - " + FileName(ModelPath()) + (unsaved ? " *" : "") + (news.text.empty() ? "" : " - " + news.text);
}

void UpdateTitle() {
    const Clock::time_point now = Clock::now();
    // A model file that departs from the format is told first, for as long as a
    // save's news.
    if (!news.loadTold) {
        news.loadTold = true;
        if (!ModelDepartureAtLoad().empty()) {
            news.text = ModelDepartureAtLoad();
            news.ends = now + NOTE_TIME;
        }
    }
    const SaveOutcome& save = LatestSave();
    if (save.count != news.saves) {
        news.saves = save.count;
        news.text = save.saved ? "saved" : "NOT SAVED: " + save.reason;
        news.saved = save.saved;
        news.ends = now + NOTE_TIME;
    }
    const display::ScreenshotOutcome& screenshot = display::LatestScreenshot();
    if (screenshot.count != news.screenshots) {
        news.screenshots = screenshot.count;
        news.text = screenshot.written ? screenshot.text : "PICTURE NOT WRITTEN: " + screenshot.text;
        news.saved = false;
        news.ends = now + NOTE_TIME;
    }
    const bool unsaved = ModelUnsaved();
    if (now >= news.ends || (news.saved && unsaved)) news.text.clear();
    display::SetWindowTitle(Title(unsaved));
}

bool BeforeFrame() {
    UpdateTitle();
    if (stopSignal || !display::PresentAndPoll() || stopSignal) return false;
    if (recordingOn) RecordFrame();
    return true;
}

}  // namespace

int RunWindow(const Options& options) {
    StartProgram();
    display::WindowSettings settings;
    settings.title = Title(false);
    settings.scale = options.scale;
    settings.aspect = options.aspect;
    settings.fullscreen = options.fullscreen;
    settings.vsync = options.vsync;
    std::string reason;
    if (!display::OpenWindow(settings, reason)) {
        std::fprintf(stderr, "facetine: cannot open the window: %s\n", reason.c_str());
        return 1;
    }
    recordingOn = !options.record.empty();
    if (recordingOn && !StartRecording(options.record.c_str(), reason)) {
        std::fprintf(stderr, "facetine: %s\n", reason.c_str());
        display::CloseWindow();
        return 1;
    }
    CatchStopSignals();
    std::atexit(KeepUnsavedChangesAtExit);
    keepArmed = true;
    HostBeforeFrame = BeforeFrame;
    RunEditor();
    HostBeforeFrame = nullptr;
    // The changes go to disk before anything else can go wrong with the window.
    int status = KeepUnsavedChanges();
    display::CloseWindow();
    if (recordingOn && !StopRecording(reason)) {
        std::fprintf(stderr, "facetine: recording incomplete: %s\n", reason.c_str());
        status = 1;
    }
    // Ended by a signal: the process ends by it too, as whoever sent it expects.
    if (stopSignal) {
        const int signal = stopSignal;
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    }
    return status;
}
