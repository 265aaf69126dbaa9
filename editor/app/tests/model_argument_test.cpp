// The program started on a model file named on its command line, and its --help and
// --version: run as a process, headless, with the file names passed as they are.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "model/model.h"
#include "editor/core/model_file.h"
#include "editor/app/options.h"
#include "editor/script/tests/script_runner.h"
#include "testsupport/child_process.h"

using facetine::HelpText;
using facetine::USAGE;
using model::ClearModel;
using model::DecodeModel;
using model::EncodeModel;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using script_runner::ReadBytes;
using script_runner::WriteBytes;

// Path of the built editor, set at compile time. The tests start this binary as a separate
// process, so changing the model arrays here does not change what the program has loaded.
const char* const PROGRAM = QUORIN_BINARY_DIR "/facetine";

// A model file of count triangles, each a little apart.
Bytes Triangles(int count) {
    // The model arrays are global, so whatever an earlier call left has to go before this one
    // fills them.
    ClearModel();
    polygonCount = static_cast<int16_t>(count);
    for (int i = 0; i < count; ++i) {
        vertexCount[i] = 3;
        colour[i] = static_cast<uint8_t>(10 + i);
        // All four slots get values although a triangle uses three, because the file stores four
        // per polygon. For i = 2 the X slots are 20, 28, 20, 20, the Y slots 0, 0, 8, 0 and every
        // Z is 2.
        for (int k = 0; k < 4; ++k) {
            coordX[4 * i + k] = static_cast<float>(i * 10 + (k == 1 ? 8 : 0));
            coordY[4 * i + k] = static_cast<float>(k == 2 ? 8 : 0);
            coordZ[4 * i + k] = static_cast<float>(i);
        }
    }
    return EncodeModel();
}

// Gives each test a fresh root with a "work" folder inside it as the program's current folder. A
// path such as "../other folder" therefore still lands under the root, and TearDown removes it
// too.
class ModelArgument : public testing::Test {
protected:
    void SetUp() override {
        root_ = script_runner::FreshFolder();
        // A fatal check: with an empty root_ the next line would create "work" in the test's own
        // current folder.
        ASSERT_FALSE(root_.empty());
        fs::create_directories(root_ / "work");
    }
    void TearDown() override {
        std::error_code ignored;
        // The overload with an error code does not throw, so a failed removal cannot end the test
        // run.
        fs::remove_all(root_, ignored);
    }

    // Runs the program in root/work with the given arguments and script on standard input.
    childproc::Result Run(std::vector<std::string> args, const std::string& script = "") {
        childproc::Options options;
        options.argv = {PROGRAM};
        // argv[0] is the program itself, so the given arguments follow it from index 1.
        options.argv.insert(options.argv.end(), args.begin(), args.end());
        options.folder = root_ / "work";
        options.input = script;
        return childproc::Run(options, std::chrono::seconds(60));
    }

    fs::path root_;
};

// Backspace takes away the newest polygon, Shift+Enter saves.
constexpr const char* REMOVE_AND_SAVE = "key 8\nframe\nflags 2\nkey 13\nframe\nflags 0\n";

TEST_F(ModelArgument, TheNamedFileIsLoadedAndSavedWhereverItIs) {
    const Bytes model = Triangles(5);
    // The expected file is decoded, shortened by one polygon and encoded again. Cutting bytes off
    // the end would not do, because the blocks are packed by the count: from 5 to 4 polygons the
    // file shrinks from 252 to 202 bytes and the colour block moves from offset 247 to 198.
    const Bytes fewer = [&] {
        DecodeModel(model.data(), model.size());
        --polygonCount;
        return EncodeModel();
    }();
    struct Case {
        std::string argument;  // as given, from root/work
        fs::path file;         // where that is
    };
    const Case cases[] = {
        {"ship.zmd", root_ / "work" / "ship.zmd"},
        {"my models/ship one.zmd", root_ / "work" / "my models" / "ship one.zmd"},
        {"../other folder/ship.zmd", root_ / "other folder" / "ship.zmd"},
        {(root_ / "far away" / " lead space.ZMD").string(), root_ / "far away" / " lead space.ZMD"},
        {"-dash.zmd", root_ / "work" / "-dash.zmd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        // Written anew for each case, so each run starts from five triangles.
        WriteBytes(c.file, model);
        std::vector<std::string> args = {"--headless", "--script", "-"};
        // Without "--" the name would be taken for an unknown option and the run refused.
        if (c.argument[0] == '-') args.push_back("--");
        args.push_back(c.argument);
        const childproc::Result result = Run(args, REMOVE_AND_SAVE);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(ReadBytes(c.file), fewer);
        // Guards against a save that goes to the default name instead of the named file.
        EXPECT_FALSE(fs::exists(root_ / "work" / "FACETINE.ZMD"));
    }
}

TEST_F(ModelArgument, AMissingFileStartsAnEmptyModelAndASaveCreatesIt) {
    // Three corners and Enter make one polygon; the first frame dumps the empty start.
    const std::string script =
        "raw start.raw\nkey 32\next 77\nkey 32\next 80\nkey 32\nkey 13\nframe 6\nflags 2\nkey 13\nframe\n";
    // The folder has to exist beforehand, since a save creates the file but not its folder.
    fs::create_directories(root_ / "work" / "new models");
    const childproc::Result result = Run({"--headless", "--script", "-", "new models/new ship.zmd"}, script);
    EXPECT_EQ(result.status, 0) << result.err;
    // Two bytes of count and 50 for the one polygon.
    EXPECT_EQ(ReadBytes(root_ / "work" / "new models" / "new ship.zmd").size(), 2u + 50u);

    // The same start as with no model file at all.
    fs::rename(root_ / "work" / "start.raw", root_ / "named-start.raw");
    // The first dump was moved away above, so the start.raw compared below can only come from this
    // run.
    const childproc::Result plain = Run({"--headless", "--script", "-"}, "raw start.raw\n");
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(ReadBytes(root_ / "work" / "start.raw"), ReadBytes(root_ / "named-start.raw"));
}

TEST_F(ModelArgument, ASaveIntoAMissingFolderFailsAndSaysWhichFile) {
    // A missing file is no error at the start, so the failure shows only when the script saves.
    const childproc::Result result = Run({"--headless", "--script", "-", "no such folder/ship.zmd"}, REMOVE_AND_SAVE);
    // rfind with position 0 tests for a prefix. The rest of the message is left open.
    EXPECT_EQ(result.err.rfind("no such folder/ship.zmd NOT SAVED: cannot ", 0), 0u) << result.err;
    EXPECT_FALSE(fs::exists(root_ / "work" / "no such folder"));
}

TEST_F(ModelArgument, AFolderIsRefused) {
    fs::create_directories(root_ / "work" / "models");
    const childproc::Result result = Run({"--headless", "--script", "-", "models"}, REMOVE_AND_SAVE);
    EXPECT_EQ(result.status, 2);
    // Only the first line of the message is compared.
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), "facetine: models is a folder, not a model file");
    EXPECT_TRUE(fs::is_empty(root_ / "work" / "models"));
}

// Arguments echoed in a message reach the terminal with their control bytes shown.
TEST_F(ModelArgument, EchoedArgumentsAreTerminalSafe) {
    // The escape byte must come out as the four printable characters \x1B, with the rest of the
    // argument unchanged. The unknown option and the folder name below are echoed by two different
    // messages, so both are tried.
    const childproc::Result option = Run({"--\x1b[2J"});
    EXPECT_EQ(option.status, 2);
    EXPECT_EQ(option.err.substr(0, option.err.find('\n')), "facetine: unknown option --\\x1B[2J");
    fs::create_directories(root_ / "work" / "a\x1b[31m");
    const childproc::Result folder = Run({"--headless", "--script", "-", "a\x1b[31m"}, REMOVE_AND_SAVE);
    EXPECT_EQ(folder.status, 2);
    EXPECT_EQ(folder.err.substr(0, folder.err.find('\n')), "facetine: a\\x1B[31m is a folder, not a model file");
}

TEST_F(ModelArgument, HelpAndVersionGoToStandardOutput) {
    childproc::Result result = Run({"--help"});
    EXPECT_EQ(result.status, 0);
    // Compared with the function linked into this test, so a new help wording needs no change
    // here.
    EXPECT_EQ(result.out, HelpText());
    EXPECT_EQ(result.err, "");

    result = Run({"--scale", "2", "--version"});
    EXPECT_EQ(result.status, 0);
    // regex_match has to cover the whole output, so nothing may stand before the name or after the
    // newline.
    EXPECT_TRUE(std::regex_match(result.out, std::regex("facetine [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << result.out;
    EXPECT_EQ(result.err, "");

    result = Run({"--frobnicate"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // A refused command line puts the reason and the usage line on standard error and leaves
    // standard output empty.
    EXPECT_EQ(result.err, std::string("facetine: unknown option --frobnicate\n") + USAGE + "\n");
    // Checked after all three runs: none of them may create a file, not even the default model.
    EXPECT_TRUE(fs::is_empty(root_ / "work"));
}

}  // namespace
