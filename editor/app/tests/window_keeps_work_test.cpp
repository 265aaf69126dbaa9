// The editor in a real window keeps the user's work: however the run ends (q, the
// window closed, SIGTERM, SIGHUP), unsaved changes are first written to the model
// file's name plus ".unsaved", and the title shows the file, the unsaved mark and
// what a save or Print Screen did. A private X server, build/facetine in a fresh
// folder, keys from xdotool, the title read back with xdotool.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "model/model.h"
#include "editor/core/model_file.h"
#include "editor/app/tests/private_x_server.h"
#include "editor/app/tests/recording_progress.h"
#include "editor/script/tests/script_runner.h"
#include "testsupport/child_process.h"

// Last: Xlib's macros (None, Status, ...) reach nothing above.
#include <X11/Xlib.h>

using model::ClearModel;
using model::EncodeModel;

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;
using script_runner::ReadBytes;
using script_runner::ReadText;
using script_runner::WriteBytes;

const char* const PROGRAM = QUORIN_BINARY_DIR "/facetine";
constexpr milliseconds WAIT_LIMIT(20000);

// Asks the window to close, as a window manager does when its close button is
// pressed: the WM_DELETE_WINDOW message of the window-manager protocols.
bool AskToClose(const std::string& display, const std::string& windowId) {
    ::Display* x = XOpenDisplay(display.c_str());
    if (!x) return false;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(windowId);
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(x, event.xclient.window, False, NoEventMask, &event) != 0;
    XFlush(x);
    XCloseDisplay(x);
    return sent;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Two triangles, the model the editor starts on.
Bytes StartingModel() {
    ClearModel();
    polygonCount = 2;
    for (int i = 0; i < 2; ++i) {
        vertexCount[i] = 3;
        colour[i] = static_cast<uint8_t>(40 + i);
        for (int k = 0; k < 3; ++k) {
            coordX[4 * i + k] = static_cast<float>(-30 + 30 * i + (k == 1 ? 20 : 0));
            coordY[4 * i + k] = static_cast<float>(k == 2 ? 20 : 0);
        }
    }
    return EncodeModel();
}

// A new triangle at the cursor: three corners and Enter (xdotool names).
const std::vector<std::string> TRIANGLE = {"space", "Right", "space", "Down", "space", "Return"};
// The same keys headless, then a save: the model as it stands after them.
const char* const TRIANGLE_SCRIPT =
    "key Space\next Right\nkey Space\next Down\nkey Space\nkey Enter\nframe 6\nkey Shift+Enter\nframe\n";

enum class Ending { Q, Close, Term, Hangup };

struct EndingCase {
    Ending ending;
    const char* name;
    int status;  // the exit status, or -1 when it ends by signal
    int signal;
};
const EndingCase ENDINGS[] = {
    {Ending::Q, "q", 0, 0},
    {Ending::Close, "closing the window", 0, 0},
    {Ending::Term, "SIGTERM", -1, SIGTERM},
    {Ending::Hangup, "SIGHUP", -1, SIGHUP},
};

class WindowKeepsWork : public testing::Test {
protected:
    void SetUp() override {
        const std::vector<std::string> missing = xserver::MissingPrograms({"Xvfb", "xdotool"});
        if (!missing.empty()) GTEST_SKIP() << "the window tests need Xvfb and xdotool (scripts/setup installs them)";
        const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        root_ = fs::path(QUORIN_BINARY_DIR) / "tests" / "window-keeps-work" / test;
        std::error_code ignored;
        fs::remove_all(root_, ignored);
        fs::create_directories(root_);
        std::string reason;
        ASSERT_TRUE(server_.Start("640x480x24", root_ / "xvfb.log", reason)) << reason;
        // The title's notes run on a clock the test moves (host_clock.h).
        SetClock(0);
        // The window opens centred: with the pointer in the middle it has the keyboard.
        ASSERT_TRUE(X({"mousemove", "320", "240"}));
    }

    void TearDown() override {
        if (editor_.pid > 0) {
            childproc::Kill(editor_);
            childproc::Finish(editor_, milliseconds(5000));
        }
        server_.Stop();
    }

    bool X(const std::vector<std::string>& args) {
        const childproc::Result result = server_.Run("xdotool", args);
        if (result.status != 0) ADD_FAILURE() << "xdotool " << args[0] << " failed: " << result.err;
        return result.status == 0;
    }

    // Starts the editor in folder with the given arguments and waits for its window
    // (the one titled after name, when given).
    bool Open(const fs::path& folder, const std::vector<std::string>& args = {}, const std::string& name = "") {
        fs::create_directories(folder);
        childproc::Options options;
        options.argv = {PROGRAM, "--scale", "1", "--no-aspect", "--no-vsync"};
        options.argv.insert(options.argv.end(), args.begin(), args.end());
        options.folder = folder;
        options.obeyFilePermissions = obeyPermissions_;
        options.environment = server_.Environment();
        options.environment.push_back({"FACETINE_TEST_CLOCK", (root_ / "clock.txt").string()});
        // The window's system libraries keep allocations to the end (see the window
        // session test); the headless tests check the program's own code for leaks.
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        options.environment.push_back({"ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") +
                                                           (sanitizer && *sanitizer ? ":" : "") + "detect_leaks=0"});
        editor_ = childproc::Start(options);
        if (editor_.pid <= 0) return false;
        windowId_ = server_.AwaitWindowNamed("^FACETINE - " + name, WAIT_LIMIT);
        if (windowId_.empty()) {
            ADD_FAILURE() << "no FACETINE window came up";
            return false;
        }
        return true;
    }

    // The title notes' clock, in milliseconds.
    void SetClock(int64_t ms) {
        const std::string text = std::to_string(ms);
        WriteBytes(root_ / "clock.txt", Bytes(text.begin(), text.end()));
    }

    // Types one key and waits until the recording (--record rec.txt in folder) shows
    // it read by a frame.
    bool TypeAndAwait(const fs::path& folder, const std::string& name) {
        const size_t offset = ReadText(folder / "rec.txt").size();
        if (!Keys({name})) return false;
        const auto deadline = Clock::now() + WAIT_LIMIT;
        do {
            const std::string recording = ReadText(folder / "rec.txt");
            const recording_progress::Progress progress =
                recording_progress::Follow(recording.size() > offset ? recording.substr(offset) : "");
            if (progress.keysEntered == 1 && progress.keysWaiting == 0) return true;
            std::this_thread::sleep_for(milliseconds(20));
        } while (Clock::now() < deadline);
        ADD_FAILURE() << "the editor did not read " << name;
        return false;
    }

    std::string Title() {
        const childproc::Result result = server_.Run("xdotool", {"getwindowname", windowId_});
        return result.out.substr(0, result.out.find('\n'));
    }

    // Waits until the title is as wanted; the title is how the test knows the editor
    // has taken in the keys sent.
    bool AwaitTitle(const std::function<bool(const std::string&)>& wanted, const std::string& what) {
        const auto deadline = Clock::now() + WAIT_LIMIT;
        std::string title;
        do {
            title = Title();
            if (wanted(title)) return true;
            std::this_thread::sleep_for(milliseconds(30));
        } while (Clock::now() < deadline);
        ADD_FAILURE() << "the title never became " << what << "; it is \"" << title << "\"";
        return false;
    }
    bool AwaitTitle(const std::string& title) {
        return AwaitTitle([&](const std::string& t) { return t == title; }, "\"" + title + "\"");
    }

    bool Keys(const std::vector<std::string>& names) {
        std::vector<std::string> args = {"key", "--delay", "5"};
        args.insert(args.end(), names.begin(), names.end());
        return X(args);
    }

    bool End(Ending ending) {
        switch (ending) {
            case Ending::Q: return Keys({"q"});
            case Ending::Close: return AskToClose(server_.Display(), windowId_);
            case Ending::Term: childproc::Kill(editor_, SIGTERM); return true;
            case Ending::Hangup: childproc::Kill(editor_, SIGHUP); return true;
        }
        return false;
    }

    childproc::Result Ended() {
        childproc::Result result = childproc::Finish(editor_, WAIT_LIMIT);
        editor_ = {};
        EXPECT_FALSE(result.timedOut) << "the editor did not end";
        return result;
    }

    // The end of a run ended as `ending` says: its exit status or signal.
    childproc::Result EndedAs(const EndingCase& ending) {
        const childproc::Result result = Ended();
        EXPECT_EQ(result.status, ending.status);
        EXPECT_EQ(result.signal, ending.signal);
        return result;
    }

    // Starts the editor in `folder` on `model` as FACETINE.ZMD and adds TRIANGLE:
    // the title shows the file, then its unsaved mark.
    bool OpenAndAddTriangle(const fs::path& folder, const Bytes& model) {
        WriteBytes(folder / "FACETINE.ZMD", model);
        return Open(folder) && AwaitTitle("FACETINE - FACETINE.ZMD") && Keys(TRIANGLE) &&
               AwaitTitle("FACETINE - FACETINE.ZMD *");
    }

    fs::path root_;
    xserver::PrivateXServer server_;
    childproc::Started editor_;
    std::string windowId_;
    bool obeyPermissions_ = false;
};

TEST_F(WindowKeepsWork, UnsavedChangesAreKeptBesideTheModelHoweverTheRunEnds) {
    const Bytes model = StartingModel();
    const script_runner::ScriptRun expected = script_runner::RunScript(TRIANGLE_SCRIPT, model);
    ASSERT_EQ(expected.exitCode, 0) << expected.errorOutput;
    const Bytes changed = ReadBytes(expected.File("FACETINE.ZMD"));
    ASSERT_EQ(changed.size(), model.size() + 50);

    for (const EndingCase& c : ENDINGS) {
        SCOPED_TRACE(c.name);
        const fs::path folder = root_ / c.name;
        ASSERT_TRUE(OpenAndAddTriangle(folder, model));
        ASSERT_TRUE(End(c.ending));
        const childproc::Result result = EndedAs(c);
        EXPECT_EQ(result.err, "facetine: unsaved changes kept in FACETINE.ZMD.unsaved\n");
        EXPECT_EQ(ReadBytes(folder / "FACETINE.ZMD.unsaved"), changed);
        EXPECT_EQ(ReadBytes(folder / "FACETINE.ZMD"), model) << "the model file is untouched";
    }
}

TEST_F(WindowKeepsWork, WithoutUnsavedChangesNothingIsWritten) {
    const Bytes model = StartingModel();
    for (const EndingCase& c : ENDINGS) {
        SCOPED_TRACE(c.name);
        const fs::path folder = root_ / c.name;
        // A change and its taking back (Backspace removes the newest polygon) leave
        // the model as it was loaded.
        ASSERT_TRUE(OpenAndAddTriangle(folder, model));
        ASSERT_TRUE(Keys({"BackSpace"}));
        ASSERT_TRUE(AwaitTitle("FACETINE - FACETINE.ZMD"));
        ASSERT_TRUE(End(c.ending));
        const childproc::Result result = EndedAs(c);
        EXPECT_EQ(result.err, "");
        EXPECT_FALSE(fs::exists(folder / "FACETINE.ZMD.unsaved"));
        EXPECT_EQ(ReadBytes(folder / "FACETINE.ZMD"), model);
    }
}

// The display going away (the desktop session ends) ends the program from inside
// the display library; the changes are kept then too.
TEST_F(WindowKeepsWork, TheDisplayGoingAwayKeepsTheChangesToo) {
    const fs::path folder = root_ / "work";
    ASSERT_TRUE(Open(folder));
    ASSERT_TRUE(Keys(TRIANGLE));
    ASSERT_TRUE(AwaitTitle("FACETINE - FACETINE.ZMD *"));
    server_.Stop();
    const childproc::Result result = Ended();
    EXPECT_NE(result.err.find("facetine: unsaved changes kept in FACETINE.ZMD.unsaved\n"), std::string::npos)
        << result.err;
    EXPECT_EQ(ReadBytes(folder / "FACETINE.ZMD.unsaved").size(), 52u);
    EXPECT_FALSE(fs::exists(folder / "FACETINE.ZMD"));
}

// A model at a path with spaces, not there yet: the title names it, a save shows
// "saved" for its four seconds and clears the mark, Print Screen names its picture,
// and the unsaved changes go beside that file.
TEST_F(WindowKeepsWork, TheTitleFollowsTheModelFileAndTellsOfSavesAndPictures) {
    const fs::path folder = root_ / "work";
    fs::create_directories(folder / "my models");
    ASSERT_TRUE(Open(folder, {"--record", "rec.txt", "my models/ship one.zmd"}));
    ASSERT_TRUE(AwaitTitle("FACETINE - ship one.zmd"));
    ASSERT_TRUE(Keys(TRIANGLE));
    ASSERT_TRUE(AwaitTitle("FACETINE - ship one.zmd *"));
    ASSERT_TRUE(Keys({"shift+Return"}));
    ASSERT_TRUE(AwaitTitle("FACETINE - ship one.zmd - saved"));
    EXPECT_EQ(ReadBytes(folder / "my models" / "ship one.zmd").size(), 52u);
    // Just before its time the note is still there: two keys read after the clock
    // moved on mean a title made after it.
    SetClock(3999);
    ASSERT_TRUE(TypeAndAwait(folder, "Right"));
    ASSERT_TRUE(TypeAndAwait(folder, "Left"));
    EXPECT_EQ(Title(), "FACETINE - ship one.zmd - saved");
    SetClock(4000);
    ASSERT_TRUE(AwaitTitle("FACETINE - ship one.zmd"));

    ASSERT_TRUE(Keys({"Print"}));
    ASSERT_TRUE(AwaitTitle("FACETINE - ship one.zmd - FACETINE-0001.png"));
    EXPECT_TRUE(fs::exists(folder / "FACETINE-0001.png"));
    // A change ends the news of the picture only when its time is up; the mark shows at once.
    ASSERT_TRUE(Keys({"BackSpace"}));
    ASSERT_TRUE(AwaitTitle("FACETINE - ship one.zmd * - FACETINE-0001.png"));
    SetClock(8000);
    ASSERT_TRUE(AwaitTitle("FACETINE - ship one.zmd *"));

    ASSERT_TRUE(End(Ending::Term));
    const childproc::Result result = Ended();
    EXPECT_EQ(result.signal, SIGTERM);
    EXPECT_EQ(result.err, "facetine: unsaved changes kept in my models/ship one.zmd.unsaved\n");
    EXPECT_EQ(ReadBytes(folder / "my models" / "ship one.zmd.unsaved"), (Bytes{0, 0}));
    EXPECT_EQ(ReadBytes(folder / "my models" / "ship one.zmd").size(), 52u);
}

// The ".unsaved" copy of a model file in the user's data folder: named after the
// file's whole path.
fs::path KeptInDataFolder(const fs::path& data, const fs::path& model) {
    std::string name;
    for (const char ch : model.lexically_normal().string()) {
        if (ch == '%') name += "%25";
        else if (ch == '/') name += "%2F";
        else name += ch;
    }
    return data / "facetine" / "unsaved" / (name + ".unsaved");
}

// A save that fails says so in the title (started on the full screen too, which the
// window leaves for it; a private X server without a window manager shows no full
// screen, so only the title is looked at); the model goes at once beside the file
// where it can, else into the user's data folder, and the title and standard error
// say where.
TEST_F(WindowKeepsWork, AFailedSaveKeepsTheModelAndSaysWhere) {
    struct Case {
        const char* label;
        const char* model;    // the argument
        bool writeProtected;  // the model file is there, write-protected
        bool fullscreen;
        bool besideTheFile;  // kept beside it, else in the data folder
    };
    const Case cases[] = {
        {"a folder that is not there", "gone/ship.zmd", false, true, false},
        {"a folder that refuses the file", "locked/ship.zmd", false, false, false},
        {"a write-protected file", "ship.zmd", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path folder = root_ / c.label;
        fs::create_directories(folder / "locked");
        if (c.writeProtected) {
            WriteBytes(folder / c.model, Bytes{0, 0});
            fs::permissions(folder / c.model, fs::perms(0444));
        }
        fs::permissions(folder / "locked", fs::perms(0555));
        obeyPermissions_ = true;
        std::vector<std::string> args = {c.model};
        if (c.fullscreen) args.insert(args.begin(), "--fullscreen");
        ASSERT_TRUE(Open(folder, args));
        ASSERT_TRUE(AwaitTitle("FACETINE - ship.zmd"));
        ASSERT_TRUE(Keys(TRIANGLE));
        ASSERT_TRUE(AwaitTitle("FACETINE - ship.zmd *"));
        ASSERT_TRUE(Keys({"shift+Return"}));
        const fs::path kept = c.besideTheFile ? folder / (std::string(c.model) + ".unsaved")
                                              : KeptInDataFolder(server_.DataFolder(), folder / c.model);
        const std::string keptName = c.besideTheFile ? std::string(c.model) + ".unsaved" : kept.string();
        const std::string failed = "FACETINE - ship.zmd * - NOT SAVED: ";
        const std::string where = "; your model is in " + keptName;
        ASSERT_TRUE(AwaitTitle(
            [&](const std::string& t) {
                return t.rfind(failed, 0) == 0 && t.size() > failed.size() + where.size() &&
                       t.compare(t.size() - where.size(), where.size(), where) == 0;
            },
            "\"" + failed + "reason" + where + "\""));
        EXPECT_EQ(ReadBytes(kept).size(), 52u) << "the model is kept at once";
        ASSERT_TRUE(End(Ending::Q));
        const childproc::Result result = Ended();
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err.rfind(std::string(c.model) + " NOT SAVED: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(where + "\nfacetine: unsaved changes kept in " + keptName + "\n"), std::string::npos)
            << result.err;
        EXPECT_EQ(ReadBytes(kept).size(), 52u);
        EXPECT_FALSE(fs::exists(folder / "gone"));
        EXPECT_FALSE(fs::exists(folder / "locked" / "ship.zmd.unsaved"));
    }
}

}  // namespace

namespace {

// A model file that is no model (text) loads as the layout reads it; the title and
// standard error say what it departs in.
TEST_F(WindowKeepsWork, AFileThatDepartsFromTheFormatIsToldInTheTitle) {
    const fs::path folder = root_ / "work";
    WriteBytes(folder / "FACETINE.ZMD", Bytes{'h', 'e', 'l', 'l', 'o'});
    const std::string departure =
        "count out of range: the count field holds 25960, the format allows 0 to 1000; the file has 5 bytes";
    ASSERT_TRUE(Open(folder));
    ASSERT_TRUE(AwaitTitle("FACETINE - FACETINE.ZMD - " + departure));
    SetClock(4000);
    ASSERT_TRUE(AwaitTitle("FACETINE - FACETINE.ZMD"));
    ASSERT_TRUE(End(Ending::Q));
    const childproc::Result result = Ended();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "facetine: FACETINE.ZMD: " + departure + "\n");
    EXPECT_EQ(ReadBytes(folder / "FACETINE.ZMD"), (Bytes{'h', 'e', 'l', 'l', 'o'})) << "loading changes nothing";
}

}  // namespace

namespace {

// A file changed on disk since it was loaded is not replaced by a save: the title
// says so exactly, the model goes beside it, and Shift+Enter again while the note
// shows replaces the file; after the note, a save asks again.
TEST_F(WindowKeepsWork, ASaveDoesNotReplaceAFileChangedOnDisk) {
    const fs::path folder = root_ / "work";
    const Bytes model = StartingModel();
    const script_runner::ScriptRun expected = script_runner::RunScript(TRIANGLE_SCRIPT, model);
    const Bytes edited = ReadBytes(expected.File("FACETINE.ZMD"));
    WriteBytes(folder / "FACETINE.ZMD", model);
    ASSERT_TRUE(Open(folder));
    ASSERT_TRUE(AwaitTitle("FACETINE - FACETINE.ZMD"));
    const Bytes other = Bytes(model.begin(), model.end() - 1) + Bytes{9};  // another editor's save
    WriteBytes(folder / "FACETINE.ZMD", other);
    ASSERT_TRUE(Keys(TRIANGLE));
    ASSERT_TRUE(AwaitTitle("FACETINE - FACETINE.ZMD *"));
    const std::string refused =
        "FACETINE - FACETINE.ZMD * - NOT SAVED: FACETINE.ZMD changed on disk since it was loaded; your model is in "
        "FACETINE.ZMD.unsaved; Shift+Enter again to replace it";
    ASSERT_TRUE(Keys({"shift+Return"}));
    ASSERT_TRUE(AwaitTitle(refused));
    EXPECT_EQ(ReadBytes(folder / "FACETINE.ZMD"), other);
    EXPECT_EQ(ReadBytes(folder / "FACETINE.ZMD.unsaved"), edited);
    ASSERT_TRUE(Keys({"shift+Return"}));
    ASSERT_TRUE(AwaitTitle("FACETINE - FACETINE.ZMD - saved"));
    EXPECT_EQ(ReadBytes(folder / "FACETINE.ZMD"), edited);

    // Changed again; the offer of a refused save ends with its note.
    WriteBytes(folder / "FACETINE.ZMD", other);
    SetClock(4000);
    ASSERT_TRUE(AwaitTitle("FACETINE - FACETINE.ZMD"));
    ASSERT_TRUE(Keys({"shift+Return"}));
    ASSERT_TRUE(
        AwaitTitle("FACETINE - FACETINE.ZMD - NOT SAVED: FACETINE.ZMD changed on disk since it was loaded; "
                   "your model is in FACETINE.ZMD.unsaved; Shift+Enter again to replace it"));
    SetClock(8000);
    ASSERT_TRUE(AwaitTitle("FACETINE - FACETINE.ZMD"));
    ASSERT_TRUE(Keys({"shift+Return"}));
    ASSERT_TRUE(AwaitTitle([](const std::string& t) { return t.find("NOT SAVED") != std::string::npos; },
                           "a save refused again"));
    EXPECT_EQ(ReadBytes(folder / "FACETINE.ZMD"), other);
    ASSERT_TRUE(End(Ending::Q));
    const childproc::Result result = Ended();
    EXPECT_EQ(result.status, 0);
}

// Two editors on one file: the second says in its title that the file is open in
// another editor, until the first has ended; neither waits for the other.
TEST_F(WindowKeepsWork, ASecondEditorOnTheFileSaysSo) {
    const fs::path folder = root_ / "work";
    WriteBytes(folder / "ship.zmd", StartingModel());
    ASSERT_TRUE(Open(folder, {"ship.zmd"}));
    ASSERT_TRUE(AwaitTitle("FACETINE - ship.zmd"));
    const childproc::Started first = editor_;
    const std::string firstWindow = windowId_;
    // The second reaches the file through another name: a link.
    fs::create_directories(root_ / "other");
    fs::create_symlink(folder / "ship.zmd", root_ / "other" / "link.zmd");
    ASSERT_TRUE(Open(root_ / "other", {"link.zmd"}, "link.zmd"));
    ASSERT_TRUE(AwaitTitle("FACETINE - link.zmd - open in another editor"));
    // The first ends; the second's mark goes.
    childproc::Started second = editor_;
    const std::string secondWindow = windowId_;
    editor_ = first;
    windowId_ = firstWindow;
    EXPECT_EQ(Title(), "FACETINE - ship.zmd");
    ASSERT_TRUE(End(Ending::Term));
    EXPECT_EQ(Ended().signal, SIGTERM);
    editor_ = second;
    windowId_ = secondWindow;
    ASSERT_TRUE(AwaitTitle("FACETINE - link.zmd"));
    ASSERT_TRUE(End(Ending::Term));
    EXPECT_EQ(Ended().signal, SIGTERM);
}

}  // namespace

namespace {

// Started from the desktop's menu (the entry's "facetine --desktop %f" with no file):
// the first time a copy of the sample ship made in the data folder, later the model
// last edited in a window; from the file manager, the file. The window shows the
// program's installed icon.
TEST_F(WindowKeepsWork, TheDesktopMenuOpensTheSampleFirstThenTheModelLastEdited) {
    const fs::path copy = server_.DataFolder() / "facetine" / "VOIDSKIFF.ZMD";
    const fs::path menu = root_ / "menu";  // where the desktop starts the program
    ASSERT_TRUE(Open(menu, {"--desktop"}));
    ASSERT_TRUE(AwaitTitle("FACETINE - VOIDSKIFF.ZMD"));
    EXPECT_EQ(ReadBytes(copy), ReadBytes(fs::path(QUORIN_SOURCE_DIR) / "samples" / "VOIDSKIFF.ZMD"));
    // The icon reaches the X server on the window's own time: wait for it as for the title.
    childproc::Result icon;
    const auto deadline = Clock::now() + WAIT_LIMIT;
    do {
        icon = server_.Run("xprop", {"-id", windowId_, "_NET_WM_ICON"});
        if (icon.out.rfind("_NET_WM_ICON(CARDINAL) = \tIcon (48 x 48):", 0) == 0) break;
        std::this_thread::sleep_for(milliseconds(30));
    } while (Clock::now() < deadline);
    EXPECT_EQ(icon.out.rfind("_NET_WM_ICON(CARDINAL) = \tIcon (48 x 48):", 0), 0u) << icon.out << icon.err;
    ASSERT_TRUE(End(Ending::Q));
    EXPECT_EQ(Ended().status, 0);
    EXPECT_FALSE(fs::exists(menu / "FACETINE.ZMD")) << "nothing is made where the desktop starts it";
    WriteBytes(copy, StartingModel());  // the copy is the user's now

    const fs::path ship = root_ / "models" / "ship.zmd";
    WriteBytes(ship, StartingModel());
    ASSERT_TRUE(Open(menu, {"--desktop", ship.string()}));
    ASSERT_TRUE(AwaitTitle("FACETINE - ship.zmd"));
    ASSERT_TRUE(End(Ending::Q));
    EXPECT_EQ(Ended().status, 0);

    ASSERT_TRUE(Open(menu, {"--desktop"}));
    ASSERT_TRUE(AwaitTitle("FACETINE - ship.zmd"));
    ASSERT_TRUE(End(Ending::Q));
    EXPECT_EQ(Ended().status, 0);

    // The model last edited is gone: the copy again, as the user left it.
    fs::remove(ship);
    ASSERT_TRUE(Open(menu, {"--desktop"}));
    ASSERT_TRUE(AwaitTitle("FACETINE - VOIDSKIFF.ZMD"));
    ASSERT_TRUE(End(Ending::Q));
    const childproc::Result last = Ended();
    EXPECT_EQ(last.status, 0);
    EXPECT_EQ(last.err, "");
    EXPECT_EQ(ReadBytes(copy), StartingModel());
}

}  // namespace
