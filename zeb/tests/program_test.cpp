// build/zeb as a process: console texts, exit status and the files under
// ../data, compared byte for byte with the whole folder tree after the run.
#include <gtest/gtest.h>

#include "zeb/tests/expected_texts.h"
#include "zeb/tests/zeb_process.h"

namespace {

using zebtest::Tree;

// One row of the table below: the files and setting a run starts from, the words it is given, and
// the console text, exit status and files that must come out of it.
struct ProgramCase {
    const char* label;
    Tree before;  // besides the empty current folder run/
    // Rows with exactly "1" expect the in-game behaviour; nullptr, "0" and "yes" all expect the
    // banner, status 0 and untouched files, even when words are given.
    const char* setting;
    std::vector<std::string> words;
    // Compared whole, so a stray line break at the end would fail. A control byte is shown escaped
    // here but not in the file: "UP\nDOWN" is expected as UP\x0ADOWN on the console and as
    // "UP\r\nDOWN" in ZEB.TXT.
    std::string console;
    int status;
    Tree after;  // besides run/, which must stay empty
};

TEST(ZebProgram, ConsoleStatusAndFiles) {
    // Serves as both the before and the after of the row whose setting is "0", since that run may
    // change nothing.
    const Tree waiting = {{"data/", ""}, {"data/ZEB.TXT", "EARLIER"}};
    // A path ending in a slash is a folder, so "data/ZEBBUFF.TXT/" puts a folder where the buffer
    // file belongs and the append cannot open it. The row with an empty ZEB.TXT pins down that the
    // file's presence, not its size, sends a message to the buffer.
    const ProgramCase cases[] = {
        {"outside the game, no words", {{"data/", ""}}, nullptr, {}, EXPECTED_BANNER, 0, {{"data/", ""}}},
        {"outside the game, words", {{"data/", ""}}, nullptr, {"HELLO", "WORLD"}, EXPECTED_BANNER, 0, {{"data/", ""}}},
        {"setting other than 1, waiting message", waiting, "0", {"HELLO"}, EXPECTED_BANNER, 0, waiting},
        {"outside the game, no data folder", {}, "yes", {"HELLO"}, EXPECTED_BANNER, 0, {}},
        {"in the game, no words", {{"data/", ""}}, "1", {}, "", 0, {{"data/", ""}}},
        {"HELLO WORLD into a new message file",
         {{"data/", ""}},
         "1",
         {"HELLO", "WORLD"},
         TO_FILE + "HELLO WORLD",
         0,
         {{"data/", ""}, {"data/ZEB.TXT", "HELLO WORLD"}}},
        {"single word", {{"data/", ""}}, "1", {"PING"}, TO_FILE + "PING", 0, {{"data/", ""}, {"data/ZEB.TXT", "PING"}}},
        {"words with %",
         {{"data/", ""}},
         "1",
         {"100%", "%s%n%d"},
         TO_FILE + "100% %s%n%d",
         0,
         {{"data/", ""}, {"data/ZEB.TXT", "100% %s%n%d"}}},
        {"line break inside a word",
         {{"data/", ""}},
         "1",
         {"UP\nDOWN"},
         TO_FILE + "UP\\x0ADOWN",
         0,
         {{"data/", ""}, {"data/ZEB.TXT", "UP\r\nDOWN"}}},
        {"waiting message sends the new one to the buffer",
         waiting,
         "1",
         {"HELLO", "WORLD"},
         TO_BUFFER + "HELLO WORLD",
         0,
         {{"data/", ""}, {"data/ZEB.TXT", "EARLIER"}, {"data/ZEBBUFF.TXT", "\r\nHELLO WORLD"}}},
        {"an empty message file still counts as waiting",
         {{"data/", ""}, {"data/ZEB.TXT", ""}},
         "1",
         {"HELLO"},
         TO_BUFFER + "HELLO",
         0,
         {{"data/", ""}, {"data/ZEB.TXT", ""}, {"data/ZEBBUFF.TXT", "\r\nHELLO"}}},
        {"buffer entries follow the last one",
         {{"data/", ""}, {"data/ZEB.TXT", "EARLIER"}, {"data/ZEBBUFF.TXT", "\r\nFIRST\r\nSECOND"}},
         "1",
         {"THIRD", "ONE"},
         TO_BUFFER + "THIRD ONE",
         0,
         {{"data/", ""}, {"data/ZEB.TXT", "EARLIER"}, {"data/ZEBBUFF.TXT", "\r\nFIRST\r\nSECOND\r\nTHIRD ONE"}}},
        {"no data folder", {}, "1", {"HELLO", "WORLD"}, EXPECTED_MESSAGE_FILE_ERROR, 1, {}},
        {"buffer file cannot be opened",
         {{"data/", ""}, {"data/ZEB.TXT", "EARLIER"}, {"data/ZEBBUFF.TXT/", ""}},
         "1",
         {"HELLO", "WORLD"},
         EXPECTED_BUFFER_ERROR,
         1,
         {{"data/", ""}, {"data/ZEB.TXT", "EARLIER"}, {"data/ZEBBUFF.TXT/", ""}}},
    };
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Made anew for each row, so that a ZEB.TXT left by one row cannot turn the next row's
        // message into a buffer entry.
        zebtest::Sandbox box;
        zebtest::WriteTree(box.root, c.before);
        const zebtest::ZebRun run = zebtest::RunZebProcess(box.RunFolder(), c.words, c.setting);
        EXPECT_EQ(run.console, c.console);
        EXPECT_EQ(run.status, c.status);
        // The rows leave run/ out, so it is added to a copy before the trees are compared. A file
        // dropped there by the program would be an extra entry and fail the comparison.
        Tree expected = c.after;
        expected["run/"] = "";
        EXPECT_EQ(zebtest::ReadTree(box.root), expected);
    }
}

// The same message three times: the first makes the message file, the next ones
// go to the buffer, each with its leading CR LF, and the message file is kept.
TEST(ZebProgram, RepeatedRunsFillTheBuffer) {
    // One box for all the steps, declared outside the loop, because each run has to find the files
    // the run before it left.
    zebtest::Sandbox box;
    zebtest::WriteTree(box.root, {{"data/", ""}});
    struct Step {
        std::string console;
        Tree after;
    };
    // The order matters: each row's files are the starting point of the next. The buffer goes from
    // absent to 13 bytes (CR LF and 11 of text) and then to 26.
    const Step steps[] = {
        {TO_FILE + "HELLO WORLD", {{"data/ZEB.TXT", "HELLO WORLD"}}},
        {TO_BUFFER + "HELLO WORLD", {{"data/ZEB.TXT", "HELLO WORLD"}, {"data/ZEBBUFF.TXT", "\r\nHELLO WORLD"}}},
        {TO_BUFFER + "HELLO WORLD",
         {{"data/ZEB.TXT", "HELLO WORLD"}, {"data/ZEBBUFF.TXT", "\r\nHELLO WORLD\r\nHELLO WORLD"}}},
    };
    int number = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("run " + std::to_string(++number));
        const zebtest::ZebRun run = zebtest::RunZebProcess(box.RunFolder(), {"HELLO", "WORLD"}, "1");
        EXPECT_EQ(run.console, step.console);
        EXPECT_EQ(run.status, 0);
        // The steps list files only; both folders are added here because the tree read back has
        // entries for them too.
        Tree expected = step.after;
        expected["data/"] = "";
        expected["run/"] = "";
        EXPECT_EQ(zebtest::ReadTree(box.root), expected);
    }
}

}  // namespace
