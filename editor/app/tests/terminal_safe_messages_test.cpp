// Messages that echo text of a file, an argument or a script show its control
// bytes as \xNN, so that nothing a file holds acts on the terminal; printable text
// comes out as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/child_process.h"
#include "testsupport/file_tree.h"

namespace {

struct MessageCase {
    const char* label;
    filetree::Tree files;           // the folder the editor runs in
    std::vector<std::string> args;  // after build/facetine
    std::string error;              // the line on standard error that must be there
};

TEST(TerminalSafeMessages, EchoedControlBytesAreShownNotSent) {
    const std::string escape = "\x1b[2J\x1b]0;owned\x07";  // clear the screen, set the terminal's title
    const std::string shown = "\\x1B[2J\\x1B]0;owned\\x07";
    // clang-format off
    const MessageCase cases[] = {
        {"a settings key", {{"config/facetine/settings.ini", "[window]\n" + escape + " = 1\n"}}, {},
         "facetine: config/facetine/settings.ini: line 2: unknown key \"" + shown +
             "\" (scale, aspect, fullscreen or vsync); the line is skipped\n"},
        {"a model's path", {{"ship" + escape + ".zmd", "hello"}, {"script.txt", "frame\n"}},
         {"--headless", "--script", "script.txt", "ship" + escape + ".zmd"},
         "facetine: ship" + shown + ".zmd: count out of range: the count field holds 25960, the format allows 0 "
             "to 1000; the file has 5 bytes\n"},
        {"a script's word", {{"script.txt", "frame\nkey " + escape + "\n"}}, {"--headless", "--script", "script.txt"},
         "facetine: script line 2: key: expected a character code 1..255 or a key name, got \"" + shown + "\"\n"},
        {"an option", {}, {"--x" + escape}, "facetine: unknown option --x" + shown + "\n"},
        {"printable text is as it is", {{"Schiff-ü «1».zmd", "hello"}, {"script.txt", "frame\n"}},
         {"--headless", "--script", "script.txt", "Schiff-ü «1».zmd"},
         "facetine: Schiff-ü «1».zmd: count out of range: the count field holds 25960, the format allows 0 to 1000; "
             "the file has 5 bytes\n"},
    };
    // clang-format on
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.label);
        filetree::ScratchFolder box("facetine-messages");
        filetree::WriteTree(box.root, c.files);
        childproc::Options options;
        options.argv = {QUORIN_BINARY_DIR "/facetine"};
        options.argv.insert(options.argv.end(), c.args.begin(), c.args.end());
        options.folder = box.root;
        // No display: the window does not open, after the settings are read.
        options.environment = {{"DISPLAY", std::nullopt},
                               {"WAYLAND_DISPLAY", std::nullopt},
                               {"XDG_CONFIG_HOME", (box.root / "config").string()}};
        const childproc::Result run = childproc::Run(options);
        std::string relative = run.err;
        for (size_t at; (at = relative.find(box.root.string() + "/")) != std::string::npos;)
            relative.erase(at, box.root.string().size() + 1);
        EXPECT_NE(relative.find(c.error), std::string::npos) << relative;
        EXPECT_EQ(relative.find('\x1b'), std::string::npos) << "an escape byte reached standard error";
        EXPECT_EQ(relative.find('\x07'), std::string::npos) << "a bell reached standard error";
    }
}

}  // namespace
