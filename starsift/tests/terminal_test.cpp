// build/starsift at a terminal, as a user runs it: the usage text, a wait for one
// key that is not echoed and needs no Enter, the run on that key, the exact texts
// the terminal shows, and the terminal's modes back as they were afterwards.
#include <gtest/gtest.h>

#include "starsift/tests/scan_fixture.h"
#include "testsupport/terminal_process.h"

namespace {

using namespace scan_fixture;
using std::chrono::milliseconds;
using terminal::AsShown;

const char* const PROGRAM = STARSIFT_PROGRAM;

// ABC's identifier belongs to sector (0, 0, 0), inside the box around the origin;
// no sector near it has Nowhere's.
const std::vector<std::string> BOX = {"0", "0", "0", "10", "10", "10"};

class StarsiftTerminalTest : public testing::Test {
protected:
    void SetUp() override {
        WriteFile(dir_ / "STARMAP.BIN", StarMap({Record(-0.125, "ABC"), Record(1e9, "Nowhere")}));
        childproc::Options options;
        options.argv = {PROGRAM, "--data-dir", dir_.str()};
        options.argv.insert(options.argv.end(), BOX.begin(), BOX.end());
        options.folder = dir_.path();
        options.environment = {{"QUORIN_DATA_DIR", std::nullopt}};
        std::string reason;
        ASSERT_TRUE(run_.Start(options, reason)) << reason;
    }

    // The usage text is shown, nothing after it, and the program waits with the
    // terminal set to deliver single keys without echo.
    void ExpectWaitingForKey() {
        ASSERT_TRUE(run_.ReadUntilEndsWith(AsShown(USAGE_TEXT), milliseconds(10000))) << run_.Shown();
        ASSERT_TRUE(run_.WaitUntilReadingInput(milliseconds(10000))) << run_.Shown();
        EXPECT_EQ(run_.Shown(), AsShown(USAGE_TEXT));
        EXPECT_TRUE(run_.Running());
        termios modes{};
        ASSERT_TRUE(run_.Modes(modes));
        EXPECT_EQ(modes.c_lflag & ECHO, 0u) << "the key would be echoed";
        EXPECT_EQ(modes.c_lflag & ICANON, 0u) << "the key would wait for Enter";
        // The files are opened only after the key.
        EXPECT_FALSE(std::filesystem::exists(dir_ / "STARMAP2.BIN"));
    }

    void ExpectTerminalRestored() {
        termios modes{};
        ASSERT_TRUE(run_.Modes(modes));
        EXPECT_NE(modes.c_lflag & ECHO, 0u);
        EXPECT_NE(modes.c_lflag & ICANON, 0u);
    }

    TempDir dir_;
    terminal::TerminalProcess run_;
};

TEST_F(StarsiftTerminalTest, OneKeyWithoutEchoStartsTheScan) {
    ExpectWaitingForKey();
    // An arrow key sends three bytes; it is one key press, and none of its bytes
    // may turn up on the screen or stay behind for the shell.
    ASSERT_TRUE(run_.Type("\x1b[A"));
    ASSERT_TRUE(run_.WaitForExit(milliseconds(60000))) << run_.Shown();
    EXPECT_EQ(run_.exitStatus(), 0);
    EXPECT_EQ(run_.Shown(), AsShown(Opening() + "ABC (IN RANGE)\nNowhere (OUT OF RANGE)\n" + Counts(1, 1, 0, 0)));
    EXPECT_EQ(run_.Errors(), "");
    EXPECT_EQ(ReadFile(dir_ / "STARMAP2.BIN"), Slot(-50000, -50000, -50000, "ABC") + ZeroSlot());
    EXPECT_EQ(ReadFile(dir_ / "STARMAP.TXT"), Line("ABC,-50000,-50000,-50000") + Line("Nowhere"));
    ExpectTerminalRestored();
    EXPECT_EQ(run_.UnreadInput(), 0);
}

TEST_F(StarsiftTerminalTest, InterruptKeyQuitsBeforeAnyFileIsTouched) {
    ExpectWaitingForKey();
    ASSERT_TRUE(run_.Type("\x03"));
    ASSERT_TRUE(run_.WaitForExit(milliseconds(10000))) << run_.Shown();
    EXPECT_EQ(run_.exitStatus(), -1) << "ended by the interrupt signal";
    EXPECT_EQ(run_.Shown(), AsShown(USAGE_TEXT));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "STARMAP2.BIN"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "STARMAP.TXT"));
    ExpectTerminalRestored();
}

}  // namespace
