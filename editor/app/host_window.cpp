#include "editor/app/host_window.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "display/host_sdl.h"
#include "editor/app/host_clock.h"
#include "editor/app/host_desktop_model.h"
#include "editor/app/host_model_lock.h"
#include "editor/app/host_sample_model.h"
#include "editor/core/frame_loop.h"
#include "editor/core/history.h"
#include "editor/core/messages.h"
#include "editor/core/model_file.h"
#include "editor/script/host_recording_file.h"
#include "editor/script/session_recorder.h"

using model::ModelUnsaved;

namespace facetine {

namespace {

constexpr int64_t NOTE_MS = 4000;  // how long the title tells of a save or a picture (host_clock.h)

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
    std::string path, reason;
    if (facetine::KeepUnsavedModel(path, reason)) {
        facetine::Say("facetine: unsaved changes kept in " + path);
        return 0;
    }
    facetine::Say("facetine: unsaved changes NOT KEPT in " + path + ": " + reason);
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
    int64_t endsMs = 0;
    bool saved = false;     // the text says "saved": true only until the next change
    bool refused = false;   // the text offers to replace a file changed on disk
    bool loadTold = false;  // what the loaded file departs in has been shown
};
TitleNews news;
ModelLock lock = ModelLock::Unavailable;

// The news goes; an offer it made to replace a changed file goes with it.
void EndNews() {
    news.text.clear();
    if (news.refused) facetine::EndReplaceConfirmation();
    news.refused = false;
}

std::string FileName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.empty() ? path : name;
}

std::string Title(bool unsaved) {
    return "FACETINE - " + FileName(ModelPath()) + (unsaved ? " *" : "") +
           (lock == ModelLock::HeldElsewhere ? " - open in another editor" : "") +
           (news.text.empty() ? "" : " - " + news.text);
}

void UpdateTitle() {
    const int64_t now = HostNoteClockMs();
    // A model file that departs from the format is told first, for as long as a
    // save's news.
    if (!news.loadTold) {
        news.loadTold = true;
        if (!ModelDepartureAtLoad().empty()) {
            news.text = ModelDepartureAtLoad();
            news.endsMs = now + NOTE_MS;
        }
    }
    const SaveOutcome& save = LatestSave();
    if (save.count != news.saves) {
        news.saves = save.count;
        news.text = save.saved ? "saved" : "NOT SAVED: " + save.reason;
        news.saved = save.saved;
        news.refused = save.refused;
        news.endsMs = now + NOTE_MS;
        // The title is hidden on the full screen; a save that failed must be seen.
        if (!save.saved) display::LeaveFullscreen();
    }
    const display::ScreenshotOutcome& screenshot = display::LatestScreenshot();
    if (screenshot.count != news.screenshots) {
        EndNews();
        news.screenshots = screenshot.count;
        news.text = screenshot.written ? screenshot.text : "PICTURE NOT WRITTEN: " + screenshot.text;
        news.saved = false;
        news.endsMs = now + NOTE_MS;
    }
    const bool unsaved = ModelUnsaved();
    if (now >= news.endsMs || (news.saved && unsaved)) EndNews();
    // Another editor on the file: said until it lets go.
    if (lock == ModelLock::HeldElsewhere) lock = HostLockModelFile(ModelPath());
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
    // The model's name joins the title with the first frame, once the model file
    // has been read: a title naming the file tells that the editor holds it.
    settings.title = "FACETINE";
    settings.scale = options.scale;
    settings.aspect = options.aspect;
    settings.fullscreen = options.fullscreen;
    settings.vsync = options.vsync;
    std::string reason;
    if (!display::OpenWindow(settings, reason)) {
        facetine::Say("facetine: cannot open the window: " + reason);
        return 1;
    }
    // The icon the desktop shows for the window, from the installed one (a program
    // without it installed beside it shows the desktop's own).
    const std::string icon = WindowIconPath();
    if (!icon.empty() && !display::SetWindowIcon(icon, reason)) facetine::Say("facetine: " + reason);
    // The model a start from the desktop's menu opens next time.
    if (!HostRememberModel(ModelPath(), reason)) facetine::Say("facetine: cannot remember the model edited: " + reason);
    recordingOn = !options.record.empty();
    if (recordingOn) {
        RecordingSink sink;
        if (!OpenRecordingFile(options.record, sink, reason)) {
            facetine::Say("facetine: " + reason);
            display::CloseWindow();
            return 1;
        }
        StartRecording(std::move(sink));
    }
    CatchStopSignals();
    lock = HostLockModelFile(ModelPath());
    facetine::KeepModelWhenSaveFails(true);
    std::atexit(KeepUnsavedChangesAtExit);
    keepArmed = true;
    HostBeforeFrame = BeforeFrame;
    RunEditor();
    HostBeforeFrame = nullptr;
    // The changes go to disk before anything else can go wrong with the window.
    int status = KeepUnsavedChanges();
    display::CloseWindow();
    if (recordingOn && !StopRecording(reason)) {
        facetine::Say("facetine: recording incomplete: " + reason);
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

}  // namespace facetine
