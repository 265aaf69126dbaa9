// build/zeb at a terminal, as the game's console or a user's shell runs it: the
// exact texts the terminal shows outside and inside the game, the files under
// ../data after each run, and a program that ends by itself without waiting for a key.
#include <gtest/gtest.h>

#include "testsupport/terminal_process.h"
#include "zeb/tests/expected_texts.h"
#include "zeb/tests/zeb_process.h"

namespace {

using std::chrono::milliseconds;
using terminal::AsShown;
using zebtest::Tree;

struct TerminalRun {
    std::string shown;
    int status = -1;
};

// Runs zeb on a fresh terminal; nothing is typed.
TerminalRun RunOnTerminal(const zebtest::Sandbox& box, const std::vector<std::string>& words,
                          const std::optional<std::string>& inGame) {
    childproc::Options options;
    options.argv = {ZEB_PROGRAM};
    options.argv.insert(options.argv.end(), words.begin(), words.end());
    options.folder = box.RunFolder();
    options.environment = {{"ZEB_IN_GAME", inGame}};
    terminal::TerminalProcess process;
    std::string reason;
    if (!process.Start(options, reason)) {
        ADD_FAILURE() << reason;
        return {};
    }
    TerminalRun run;
    if (!process.WaitForExit(milliseconds(10000))) ADD_FAILURE() << "zeb did not end: " << process.Shown();
    run.shown = process.Shown();
    run.status = process.exitStatus();
    EXPECT_EQ(process.Errors(), "");
    return run;
}

TEST(ZebTerminal, OutsideThenInsideTheGame) {
    zebtest::Sandbox box;
    zebtest::WriteTree(box.root, {{"data/", ""}});
    struct Step {
        const char* label;
        std::optional<std::string> inGame;
        std::string shown;
        Tree after;  // besides data/ and the empty run/
    };
    // clang-format off
    const Step steps[] = {
        {"outside the game", std::nullopt, AsShown(EXPECTED_BANNER), {}},
        {"started by the game, new message", "1", TO_FILE + "HELLO WORLD", {{"data/ZEB.TXT", "HELLO WORLD"}}},
        {"started by the game, message still waiting", "1", TO_BUFFER + "HELLO WORLD",
         {{"data/ZEB.TXT", "HELLO WORLD"}, {"data/ZEBBUFF.TXT", "\r\nHELLO WORLD"}}},
        {"outside the game again", "0", AsShown(EXPECTED_BANNER),
         {{"data/ZEB.TXT", "HELLO WORLD"}, {"data/ZEBBUFF.TXT", "\r\nHELLO WORLD"}}},
    };
    // clang-format on
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        const TerminalRun run = RunOnTerminal(box, {"HELLO", "WORLD"}, step.inGame);
        EXPECT_EQ(run.shown, step.shown);
        EXPECT_EQ(run.status, 0);
        Tree expected = step.after;
        expected["data/"] = "";
        expected["run/"] = "";
        EXPECT_EQ(zebtest::ReadTree(box.root), expected);
    }
}

}  // namespace
