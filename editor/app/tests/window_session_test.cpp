// The editor in a real window, used the way a person uses it: a private X server,
// build/facetine --scale 1 --no-aspect in a fresh folder, real key and mouse
// events from xdotool, the window's pixels read back from the X server (Xlib).
//
// The same input is also written as a headless script. Every screenshot of the
// window must equal, pixel for pixel, the headless dump at that point, and the
// model that Shift+Enter saved must equal, byte for byte, the one the script
// saves. The window records the session (--record); replaying the recording
// headless must give the same frames at the same points and the same model.
//
// One thing cannot agree exactly: the window's timer follows the wall clock, so
// the flashing pending-corner and selected-corner markers show whichever of their
// four colours the tick count gives when the screenshot is taken. Each screenshot
// is therefore compared, whole and pixel-exact, with the headless dumps after 0,
// 1, 2 and 3 further ticks, and must equal one of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "editor/app/tests/private_x_server.h"
#include "editor/app/tests/recording_progress.h"
#include "testsupport/rgb_png.h"

// Last: Xlib's macros (None, Status, ...) reach nothing above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;
using rgb_png::Picture;

const char* const PROGRAM = QUORIN_BINARY_DIR "/facetine";
constexpr int PHASES = 4;  // the markers run through four colours, one a tick
constexpr milliseconds WAIT_LIMIT(20000);

// One thing the user does, and the same input as headless script lines.
struct Action {
    enum Kind { Keys, KeyDown, KeyUp, Move, ButtonDown, ButtonUp, Settle } kind;
    std::vector<std::string> names;  // xdotool key names (Keys, KeyDown, KeyUp)
    int dx = 0, dy = 0, button = 0;
    std::string lines;
    int delayMs = 5;  // between the keys of Keys
};

Action Keys(std::vector<std::string> names, std::string lines) {
    return {Action::Keys, std::move(names), 0, 0, 0, std::move(lines)};
}
Action KeyDown(std::string name, std::string lines) {
    return {Action::KeyDown, {std::move(name)}, 0, 0, 0, std::move(lines)};
}
Action KeyUp(std::string name, std::string lines) {
    return {Action::KeyUp, {std::move(name)}, 0, 0, 0, std::move(lines)};
}
Action Move(int dx, int dy, std::string lines) { return {Action::Move, {}, dx, dy, 0, std::move(lines)}; }
Action ButtonDown(int button, std::string lines) { return {Action::ButtonDown, {}, 0, 0, button, std::move(lines)}; }
Action ButtonUp(int button, std::string lines) { return {Action::ButtonUp, {}, 0, 0, button, std::move(lines)}; }
// Keys sent with no delay between them, so that they come in between two frames:
// each keeps the modifiers it was typed with.
Action Burst(std::vector<std::string> names, std::string lines) {
    Action action = Keys(std::move(names), std::move(lines));
    action.delayMs = 0;
    return action;
}
// Waits until the editor has taken in everything sent so far (every key read by a
// frame, all motion arrived); headless, the frames that do the same.
Action Settle() { return {Action::Settle, {}, 0, 0, 0, "frame 20\n"}; }

// The keys the session presses (xdotool names) and what each gives the editor, as
// the keyboard mapping has it.
// The recording and the headless script name them the same way.
// clang-format off
const std::map<std::string, std::string> DOS_KEYS = {
    {"space", "key Space"},      {"Return", "key Enter"},       {"plus", "key +"},       {"minus", "key -"},
    {"period", "key ."},         {"colon", "key :"},            {"backslash", "key \\"}, {"n", "key n"},
    {"z", "key z"},              {"F1", "ext F1"},              {"Up", "ext Up"},        {"Prior", "ext PageUp"},
    {"Left", "ext Left"},        {"Right", "ext Right"},        {"Down", "ext Down"},    {"Next", "ext PageDown"},
    {"ctrl+Up", "ext Ctrl+Up"},  {"ctrl+Down", "ext Ctrl+Down"}, {"ctrl+z", "key Ctrl+Z"}, {"ctrl+y", "key Ctrl+Y"},
};
// clang-format on

// Keys pressed one after the other; name*N stands for N presses.
Action Type(const std::vector<std::string>& presses) {
    std::vector<std::string> names;
    std::string lines;
    for (const std::string& press : presses) {
        const size_t star = press.find('*');
        const std::string name = press.substr(0, star);
        const int times = star == std::string::npos ? 1 : std::stoi(press.substr(star + 1));
        const auto key = DOS_KEYS.find(name);
        if (key == DOS_KEYS.end()) ADD_FAILURE() << "no code for key " << name;
        for (int i = 0; i < times; ++i) {
            names.push_back(name);
            if (key != DOS_KEYS.end()) lines += key->second + "\n";
        }
    }
    return Keys(names, lines);
}

// Each step ends with a screenshot named after it.
struct Step {
    std::string name;
    std::vector<Action> actions;
};

// From an empty model, cursor at the origin, step 5, cursor colour 32.
std::vector<Step> Session() {
    return {
        {"start", {}},
        {"pointer", {Move(25, -12, "mouse 25 -12\n")}},
        // The right button brings the eye nearer: 300 - 150 - 50.
        {"closer",
         {ButtonDown(3, "mouse 0 0 2\n"), Move(-150, -50, "mouse -150 -50 2\n"), Settle(),
          ButtonUp(3, "mouse 0 0 0\n")}},
        // Pending corners of a square, 20 units a side: (0,0,0) (20,0,0) (20,20,0),
        // then (0,20,0).
        {"corners", {Type({"space", "Right*4", "space", "Down*4", "space"})}},
        {"fourth", {Type({"Left*4", "space"})}},
        // Cursor colour 35, and the corners become polygon 0.
        {"quad", {Type({"plus*3", "Return"})}},
        // A triangle hinged on the square's left edge, tilted back in depth:
        // (0,20,0) (0,0,0) (-20,0,20).
        {"hinge-corners", {Type({"space", "Up*4", "space"})}},
        {"hinge", {Type({"Left*4", "Prior*4", "space", "Return"})}},
        // Back to the origin, where both polygons have a corner: the nearest one
        // is selected and the readouts list both.
        {"welded", {Type({"Next*4", "Right*4", "backslash"})}},
        // Step 5 -> 3 -> 4, then up: the welded corners move together.
        {"dragged", {Type({"ctrl+Down*2", "ctrl+Up", "Up"})}},
        // With Caps Lock on the selected corner comes loose, and z types "Z",
        // which has no command.
        {"loose",
         {Keys({"Caps_Lock"}, "flags 64\n"), Keys({"Left", "z"}, "ext Left\nkey Z\n"), Settle(),
          Keys({"Caps_Lock"}, "flags 0\n")}},
        // Corner deselected; polygon 0 gets colour 30; polygon 1's colour 35 is
        // taken back into the cursor.
        {"recoloured", {Type({"backslash", "n", "minus*5", "colon", "n", "period"})}},
        // Page Up drags the selected polygon 1 back by 4, then n deselects it.
        {"lifted", {Type({"Prior", "n"})}},
        // Ctrl+Z twice: polygon 1 back down, polygon 0 back to colour 35, each
        // with the selection of its time (polygon 0 selected now).
        {"undone", {Type({"ctrl+z*2"})}},
        // Ctrl+Y and Ctrl+Shift+Z redo both: the model and the selection (none) as
        // at "lifted".
        {"redone",
         {Type({"ctrl+y"}), KeyDown("Shift_L", "flags 2\n"), Type({"ctrl+z"}), Settle(),
          KeyUp("Shift_L", "flags 0\n")}},
        // Shift+Enter saves; Shift is let go only after the editor has read Enter.
        {"saved", {KeyDown("Shift_L", "flags 2\n"), Type({"Return"}), Settle(), KeyUp("Shift_L", "flags 0\n")}},
        // Background 2, and the key list over the view.
        {"keylist", {Type({"z*2", "F1"})}},
        // The left button turns the camera; the pointer stays.
        {"turned",
         {Type({"F1"}), Settle(), ButtonDown(1, "mouse 0 0 1\n"), Move(30, 10, "mouse 30 10 1\n"), Settle(),
          ButtonUp(1, "mouse 0 0 0\n")}},
        // The right button again, the other way: 100 + 60 + 40.
        {"farther",
         {ButtonDown(3, "mouse 0 0 2\n"), Move(60, 40, "mouse 60 40 2\n"), Settle(), ButtonUp(3, "mouse 0 0 0\n")}},
        // Keys typed faster than frames, each read with the modifiers it was typed
        // with: undo then redo leave the model as it was.
        {"burst-undo-redo", {Burst({"ctrl+z", "ctrl+shift+z"}, "key Ctrl+Z\nkey Ctrl+Shift+Z\n")}},
        // Three corners; then a polygon, a save of the three polygons and the
        // polygon undone, its corners pending again.
        {"burst-make-save-undo",
         {Type({"space", "Right*2", "space", "Down*2", "space"}),
          Burst({"Return", "shift+Return", "ctrl+z"}, "key Enter\nkey Shift+Enter\nkey Ctrl+Z\n")}},
        // A save of the two polygons, then the pending corners become a polygon.
        {"burst-save-make", {Burst({"shift+Return", "Return"}, "key Shift+Enter\nkey Enter\n")}},
    };
}

// Script lines as a recording writes them: Shift is not named with the key but
// held in the recording's flags lines.
std::string RecordedForm(std::string lines) {
    for (size_t at; (at = lines.find("Shift+")) != std::string::npos;) lines.erase(at, 6);
    return lines;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string PhaseName(const std::string& step, int phase) { return step + "-" + std::to_string(phase) + ".png"; }

// Dumps of the screen now and after each of the following ticks.
std::string PhaseDumps(const std::string& step) {
    std::string lines = "dump " + PhaseName(step, 0) + "\n";
    for (int phase = 1; phase < PHASES; ++phase) lines += "tick 1\nframe\ndump " + PhaseName(step, phase) + "\n";
    return lines;
}

// Starts facetine headless on script in folder, so that several runs go at once.
childproc::Started StartHeadless(const fs::path& folder, const std::string& script) {
    fs::create_directories(folder);
    WriteText(folder / "script.txt", script);
    childproc::Options options;
    options.argv = {PROGRAM, "--headless", "--script", "script.txt"};
    options.folder = folder;
    return childproc::Start(options);
}

// Waits for a headless run; its exit status (or -1).
int FinishHeadless(childproc::Started& run, const fs::path& folder) {
    const childproc::Result result = childproc::Finish(run, milliseconds(120000));
    if (!result.err.empty()) ADD_FAILURE() << folder << ": " << result.err;
    return result.timedOut ? -1 : result.status;
}

std::vector<Picture> ReadPhases(const fs::path& folder, const std::string& step) {
    std::vector<Picture> phases(PHASES);
    for (int phase = 0; phase < PHASES; ++phase)
        if (!rgb_png::Read((folder / PhaseName(step, phase)).string(), phases[size_t(phase)]))
            ADD_FAILURE() << "no dump " << PhaseName(step, phase) << " in " << folder;
    return phases;
}

bool IsOneOf(const Picture& picture, const std::vector<Picture>& phases) {
    for (const Picture& phase : phases)
        if (picture == phase) return true;
    return false;
}

size_t FewestDifferences(const Picture& picture, const std::vector<Picture>& phases) {
    size_t fewest = size_t(-1);
    for (const Picture& phase : phases) fewest = std::min(fewest, rgb_png::DifferingPixels(picture, phase));
    return fewest;
}

class WindowSessionTest : public testing::Test {
protected:
    void SetUp() override {
        const std::vector<std::string> missing = xserver::MissingPrograms({"Xvfb", "xdotool"});
        if (!missing.empty()) {
            std::string names;
            for (const std::string& name : missing) names += " " + name;
            GTEST_SKIP() << "the window test needs Xvfb and xdotool; missing:" << names
                         << " (scripts/setup installs them)";
        }
        root_ = fs::path(QUORIN_BINARY_DIR) / "tests" / "window-session";
        std::error_code ignored;
        fs::remove_all(root_, ignored);
        fs::create_directories(root_ / "window");
    }

    void TearDown() override {
        if (x_) XCloseDisplay(x_);
        x_ = nullptr;
        if (editor_.pid > 0) {
            childproc::Kill(editor_);
            childproc::Finish(editor_, milliseconds(5000));
        }
        server_.Stop();
    }

    bool X(const std::vector<std::string>& args) {
        const childproc::Result result = server_.Run("xdotool", args);
        if (result.status != 0) ADD_FAILURE() << "xdotool failed: " << result.err;
        return result.status == 0;
    }

    // The window's pixels as the X server holds them.
    bool Capture(Picture& picture) {
        if (!x_) {
            x_ = XOpenDisplay(server_.Display().c_str());
            if (!x_) return false;
            // A window not shown yet answers BadMatch; that is a failed capture, not the end.
            XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
        }
        XImage* image = XGetImage(x_, std::stoul(windowId_), 0, 0, 320, 200, AllPlanes, ZPixmap);
        if (!image) return false;
        picture = {320, 200, std::vector<uint8_t>(size_t(320) * 200 * 3)};
        const unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                for (int c = 0; c < 3; ++c) {
                    unsigned long value = pixel & masks[c];
                    for (unsigned long mask = masks[c]; mask != 0 && (mask & 1) == 0; mask >>= 1) value >>= 1;
                    picture.rgb[size_t(3) * (size_t(y) * 320 + size_t(x)) + size_t(c)] = static_cast<uint8_t>(value);
                }
            }
        }
        XDestroyImage(image);
        return true;
    }

    std::string Recording() const { return ReadText(root_ / "window" / "session.txt"); }

    // Waits until the recording, from offset on, shows all the input of lines:
    // every key entered and read by a frame, and the same motion with the same
    // buttons held.
    bool AwaitInput(size_t offset, const std::string& lines) {
        const recording_progress::Progress want = recording_progress::Follow(RecordedForm(lines) + "frame 1000\n");
        const auto deadline = Clock::now() + WAIT_LIMIT;
        recording_progress::Progress got;
        for (;;) {
            const std::string recording = Recording();
            got = recording_progress::Follow(recording.size() > offset ? recording.substr(offset) : "");
            bool motionDone = true;
            for (int b = 0; b < 8; ++b)
                motionDone = motionDone && got.motionX[b] == want.motionX[b] && got.motionY[b] == want.motionY[b];
            if (got.keysEntered == want.keysEntered && got.keysWaiting == 0 && motionDone) {
                // The keyboard mapping: the codes that reached the buffer are the ones meant.
                EXPECT_EQ(got.keys, want.keys);
                return got.keys == want.keys;
            }
            if (got.keysEntered > want.keysEntered || Clock::now() >= deadline) break;
            std::this_thread::sleep_for(milliseconds(20));
        }
        ADD_FAILURE() << "the editor did not take in " << lines << "(keys entered: " << got.keys << "; "
                      << got.keysWaiting << " not read yet)";
        return false;
    }

    bool Perform(const Action& action, size_t offset, const std::string& linesSoFar) {
        switch (action.kind) {
            case Action::Keys: {
                std::vector<std::string> args = {"key", "--delay", std::to_string(action.delayMs)};
                args.insert(args.end(), action.names.begin(), action.names.end());
                return X(args);
            }
            case Action::KeyDown: return X({"keydown", action.names[0]});
            case Action::KeyUp: return X({"keyup", action.names[0]});
            case Action::Move:
                return X({"mousemove_relative", "--", std::to_string(action.dx), std::to_string(action.dy)});
            case Action::ButtonDown: return X({"mousedown", std::to_string(action.button)});
            case Action::ButtonUp: return X({"mouseup", std::to_string(action.button)});
            case Action::Settle: return AwaitInput(offset, linesSoFar);
        }
        return false;
    }

    // Takes screenshots until one equals a phase of the expected frame.
    bool AwaitPicture(const std::string& step, const std::vector<Picture>& expected, Picture& shot) {
        const auto deadline = Clock::now() + WAIT_LIMIT;
        bool captured = false;
        do {
            captured = Capture(shot);
            if (captured && IsOneOf(shot, expected)) return true;
            std::this_thread::sleep_for(milliseconds(30));
        } while (Clock::now() < deadline);
        const fs::path actual = root_ / (step + "-window-ACTUAL.png");
        if (captured) rgb_png::Write(actual.string(), shot);
        ADD_FAILURE() << "step " << step << ": the window never showed the headless frame; "
                      << (captured ? std::to_string(FewestDifferences(shot, expected)) + " pixels differ, see " +
                                         actual.string()
                                   : std::string("no screenshot of 320 x 200 could be taken"));
        return false;
    }

    fs::path root_;
    xserver::PrivateXServer server_;
    childproc::Started editor_;
    std::string windowId_;
    ::Display* x_ = nullptr;
};

TEST_F(WindowSessionTest, WindowHeadlessAndRecordingAgree) {
    const std::vector<Step> session = Session();

    // The same input, headless: frames at every step, the saved model, q.
    std::string script = "# the window session's input\n";
    for (const Step& step : session) {
        for (const Action& action : step.actions) script += action.lines;
        script += "frame 20\n" + PhaseDumps(step.name);
    }
    script += "key q\nframe\n";
    // It runs while the window comes up.
    childproc::Started headless = StartHeadless(root_ / "headless", script);

    std::string reason;
    ASSERT_TRUE(server_.Start("640x480x24", root_ / "xvfb.log", reason)) << reason;
    // The window opens centred on the screen: the pointer starts in its middle.
    ASSERT_TRUE(X({"mousemove", "320", "240"}));
    childproc::Options options;
    options.argv = {"/bin/sh", "-c",
                    "exec \"$0\" --scale 1 --no-aspect --no-vsync --record session.txt >stdout.txt 2>stderr.txt",
                    PROGRAM};
    options.folder = root_ / "window";
    options.environment = server_.Environment();
    // Under AddressSanitizer: the window's system libraries (D-Bus, the GL driver,
    // unloaded before the end) keep allocations to the end of the process, which
    // the leak check would report. Every other check stays on; the headless runs
    // check the program's own code for leaks.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    options.environment.push_back({"ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") +
                                                       (sanitizer && *sanitizer ? ":" : "") + "detect_leaks=0"});
    editor_ = childproc::Start(options);
    ASSERT_GT(editor_.pid, 0);
    windowId_ = server_.AwaitWindowNamed("^FACETINE - FACETINE\\.ZMD$", WAIT_LIMIT);
    ASSERT_FALSE(windowId_.empty()) << "no window titled FACETINE - FACETINE.ZMD: "
                                    << ReadText(root_ / "window" / "stderr.txt");
    ASSERT_EQ(FinishHeadless(headless, root_ / "headless"), 0);
    std::vector<Picture> shots(session.size());
    std::vector<std::string> prefixes(session.size());
    for (size_t s = 0; s < session.size(); ++s) {
        const Step& step = session[s];
        SCOPED_TRACE("step " + step.name);
        const size_t offset = Recording().size();
        std::string linesSoFar;
        for (const Action& action : step.actions) {
            ASSERT_TRUE(Perform(action, offset, linesSoFar));
            linesSoFar += action.lines;
        }
        ASSERT_TRUE(AwaitInput(offset, linesSoFar));
        ASSERT_TRUE(AwaitPicture(step.name, ReadPhases(root_ / "headless", step.name), shots[s]));
        rgb_png::Write((root_ / (step.name + "-window.png")).string(), shots[s]);
        prefixes[s] = recording_progress::UpToLastFrame(Recording());
    }

    // Print Screen writes the frame as shown, and does not reach the editor.
    const size_t offset = Recording().size();
    ASSERT_TRUE(X({"key", "Print"}));
    Picture printed;
    const auto deadline = Clock::now() + WAIT_LIMIT;
    while (!rgb_png::Read((root_ / "window" / "FACETINE-0001.png").string(), printed) && Clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(50));
    EXPECT_TRUE(IsOneOf(printed, ReadPhases(root_ / "headless", session.back().name)));

    // q ends the program at once; it is the only key since Print Screen.
    ASSERT_TRUE(X({"key", "q"}));
    const childproc::Result ended = childproc::Finish(editor_, WAIT_LIMIT);
    EXPECT_FALSE(ended.timedOut) << "the editor did not end on q";
    EXPECT_EQ(ended.status, 0) << ReadText(root_ / "window" / "stderr.txt");
    EXPECT_EQ(recording_progress::Follow(Recording().substr(offset)).keys, "key q\n");

    const std::string saved = ReadText(root_ / "window" / "FACETINE.ZMD");
    EXPECT_EQ(saved.size(), 2u + 50u * 2u) << "two polygons saved last";
    EXPECT_EQ(saved, ReadText(root_ / "headless" / "FACETINE.ZMD"));

    // The recording, replayed headless up to each screenshot, shows the same frame.
    // One more frame, without a tick, first: a key read by the last recorded frame
    // shows in the scene only from the frame after it. The replays run at once.
    // The whole recording, replayed beside them, saves the same model.
    const std::string recording = Recording();
    childproc::Started whole = StartHeadless(root_ / "replay-all", recording);
    std::vector<childproc::Started> replays;
    for (size_t s = 0; s < session.size(); ++s)
        replays.push_back(StartHeadless(root_ / ("replay-" + session[s].name),
                                        prefixes[s] + "frame\n" + PhaseDumps(session[s].name)));
    for (size_t s = 0; s < session.size(); ++s) {
        SCOPED_TRACE("replay up to step " + session[s].name);
        const fs::path folder = root_ / ("replay-" + session[s].name);
        ASSERT_EQ(FinishHeadless(replays[s], folder), 0);
        const std::vector<Picture> replayed = ReadPhases(folder, session[s].name);
        EXPECT_TRUE(IsOneOf(shots[s], replayed))
            << FewestDifferences(shots[s], replayed) << " pixels differ from the replay";
    }
    // The recording ends on its q.
    EXPECT_EQ(recording.substr(recording.rfind("key ")), "key q\nframe\n");
    ASSERT_EQ(FinishHeadless(whole, root_ / "replay-all"), 0);
    EXPECT_EQ(ReadText(root_ / "replay-all" / "FACETINE.ZMD"), saved);
}

}  // namespace
