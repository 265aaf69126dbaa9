// The window settings file: what each kind of line gives, which lines are named as
// unreadable, and that an option on the command line wins over the file. The last
// test runs the editor in a window under a private X server: the file is written
// with the defaults on the first start, and its scale, or the command line's, sizes
// the window.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "editor/app/options.h"
#include "editor/app/window_settings.h"
#include "editor/app/tests/private_x_server.h"
#include "testsupport/child_process.h"
#include "testsupport/file_tree.h"

namespace {

namespace fs = std::filesystem;
using facetine::ApplyWindowSettings;
using facetine::Options;
using facetine::ParseOptions;
using facetine::ParseWindowSettings;
using facetine::SettingsProblem;
using facetine::WindowSettings;
using facetine::WindowSettingsText;
using std::chrono::milliseconds;

// The four window options in the order of WindowSettings' members, scale, aspect, fullscreen,
// vsync; each brace list below relies on that order, since swapping two of the bools would still
// compile.
struct Expected {
    int scale;
    bool aspect, fullscreen, vsync;
};

// Each field has its own EXPECT, so one run shows every field that differs; text goes into the
// failure message to tell which case it was.
void ExpectSettings(const WindowSettings& got, const Expected& want, const std::string& text) {
    EXPECT_EQ(got.scale, want.scale) << text;
    EXPECT_EQ(got.aspect, want.aspect) << text;
    EXPECT_EQ(got.fullscreen, want.fullscreen) << text;
    EXPECT_EQ(got.vsync, want.vsync) << text;
}

TEST(WindowSettings, TheWrittenDefaultsReadBackAsTheDefaults) {
    std::vector<SettingsProblem> problems;
    const WindowSettings read = ParseWindowSettings(WindowSettingsText(WindowSettings{}), problems);
    EXPECT_TRUE(problems.empty());
    ExpectSettings(read, {3, true, false, true}, "defaults");
    // Every field differs from its default here, so a key that the writer left out or the parser
    // passed over would come back as the default and fail the comparison.
    const WindowSettings changed{7, false, true, false};
    ExpectSettings(ParseWindowSettings(WindowSettingsText(changed), problems), {7, false, true, false}, "changed");
    EXPECT_TRUE(problems.empty());
}

TEST(WindowSettings, ReadsEveryKeyAndNamesTheLinesItCannotUse) {
    struct Case {
        std::string text;
        Expected settings;
        std::vector<int32_t> badLines;
    };
    const std::vector<Case> cases = {
        {"[window]\nscale = 2\naspect = no\nfullscreen = on\nvsync = 0\n", {2, false, true, false}, {}},
        {"# comment\n\n[ window ]\n  scale=16   ; the most\r\n", {16, true, false, true}, {}},
        {"[window]\nscale = 17\nscale = 0\nscale = x\nscale =\n", {3, true, false, true}, {2, 3, 4, 5}},
        {"[window]\naspect = maybe\nvsync = off\n", {3, true, false, false}, {2}},
        {"scale = 2\n[window]\nscale = 4\n", {4, true, false, true}, {1}},
        {"[window]\ncolour = red\njust words\n[other]\nscale = 5\n", {3, true, false, true}, {2, 3, 4, 5}},
        {"[window\nscale = 5\n", {3, true, false, true}, {1, 2}},
        {"[window]\nscale = 5 # five\n", {5, true, false, true}, {}},
        {"", {3, true, false, true}, {}},
    };
    for (const Case& c : cases) {
        std::vector<SettingsProblem> problems;
        ExpectSettings(ParseWindowSettings(c.text, problems), c.settings, c.text);
        std::vector<int32_t> lines;
        for (const SettingsProblem& problem : problems) {
            lines.push_back(problem.line);
            EXPECT_FALSE(problem.reason.empty());
        }
        // Compares the whole list, so a missing report, an extra one or one out of file order
        // fails, as would a line reported twice.
        EXPECT_EQ(lines, c.badLines) << c.text;
    }
}

TEST(WindowSettings, TheCommandLineWinsOverTheFile) {
    // All four values differ from the built-in defaults, so the first case, with no options, can
    // pass only if each one was taken from the file.
    const WindowSettings file{5, false, true, false};
    struct Case {
        std::vector<const char*> args;
        Expected result;
    };
    const std::vector<Case> cases = {
        {{"facetine"}, {5, false, true, false}},
        {{"facetine", "--scale", "2"}, {2, false, true, false}},
        {{"facetine", "--aspect", "--windowed", "--vsync"}, {5, true, false, true}},
        {{"facetine", "--no-aspect", "--fullscreen", "--no-vsync", "--scale", "1"}, {1, false, true, false}},
    };
    // Options starts fresh for each case, so no option given in one carries over to the next.
    // Parsing comes first because ApplyWindowSettings needs to know which options were given.
    for (const Case& c : cases) {
        Options options;
        std::string error;
        ASSERT_TRUE(ParseOptions(int(c.args.size()), c.args.data(), options, error)) << error;
        ApplyWindowSettings(file, options);
        // The four fields of Options are packed into a WindowSettings for the comparison; args is
        // never empty, as it starts with the program name, so back() is valid.
        ExpectSettings({options.scale, options.aspect, options.fullscreen, options.vsync}, c.result, c.args.back());
    }
}

// The editor in a window: the settings file is made with the defaults on the first
// start, its scale sizes the window, --scale wins over it, and a bad line is named
// on standard error.
TEST(WindowSettingsFile, IsWrittenOnFirstStartAndSizesTheWindow) {
    const std::vector<std::string> missing = xserver::MissingPrograms({"Xvfb", "xdotool"});
    if (!missing.empty()) GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup installs them)";
    filetree::ScratchFolder folder("window-settings");
    xserver::PrivateXServer server;
    std::string reason;
    ASSERT_TRUE(server.Start("1280x1024x24", folder.root / "xvfb.log", reason)) << reason;

    const fs::path config = server.ConfigFolder();
    const fs::path settings = config / "facetine/settings.ini";
    // Starts the editor, waits for its window and gives the window's size and the
    // editor's standard error.
    auto windowSize = [&](std::vector<std::string> args, std::string& err) {
        childproc::Options options;
        options.argv = {QUORIN_BINARY_DIR "/facetine"};
        options.argv.insert(options.argv.end(), args.begin(), args.end());
        options.folder = folder.root;
        options.environment = server.Environment();
        childproc::Started editor = childproc::Start(options);
        // An empty id means that no window appeared within 20 seconds; size then stays "no
        // window", and the caller's comparison fails with that text.
        const std::string id = server.AwaitVisibleWindowOf(editor.pid, milliseconds(20000));
        std::string size = "no window";
        if (!id.empty()) {
            const childproc::Result geometry = server.Run("xdotool", {"getwindowgeometry", "--shell", id});
            // The output holds lines such as WIDTH=960 and HEIGHT=720. For the width, 6 skips
            // "WIDTH=" and the newline sits at w + 9, which leaves 9 - 6 = 3 characters, "960";
            // "HEIGHT=" takes 7.
            const size_t w = geometry.out.find("WIDTH="), h = geometry.out.find("HEIGHT=");
            if (w != std::string::npos && h != std::string::npos)
                size = geometry.out.substr(w + 6, geometry.out.find('\n', w) - w - 6) + "x" +
                       geometry.out.substr(h + 7, geometry.out.find('\n', h) - h - 7);
        }
        // The editor would go on running, so it is killed before Finish collects its standard
        // error. SIGKILL lets no exit code run, so a settings file found afterwards was written
        // while the editor was still up.
        childproc::Kill(editor, SIGKILL);
        err = childproc::Finish(editor, milliseconds(5000)).err;
        return size;
    };

    std::string err;
    // Default scale 3 on the 320 x 200 frame gives 960 x 600, and the 4:3 correction raises the
    // height to 960 * 3 / 4 = 720.
    EXPECT_EQ(windowSize({}, err), "960x720");
    ASSERT_TRUE(fs::exists(settings)) << err;
    EXPECT_EQ(filetree::ReadFile(settings), WindowSettingsText(WindowSettings{}));

    filetree::WriteFile(settings, "[window]\nscale = 2\nsize = big\n");
    EXPECT_EQ(windowSize({}, err), "640x480");
    EXPECT_NE(err.find(settings.string() + ": line 3: unknown key \"size\""), std::string::npos) << err;
    EXPECT_EQ(windowSize({"--scale", "1"}, err), "320x240");
    // The file has no aspect line, so here the option wins over the built-in default: 320 * 2 by
    // 200 * 2, without the correction.
    EXPECT_EQ(windowSize({"--no-aspect"}, err), "640x400");
    EXPECT_EQ(filetree::ReadFile(settings), "[window]\nscale = 2\nsize = big\n") << "the file is only read";
}

}  // namespace
