// One run of ZEB against recorded file operations: which operations it asks for,
// with which bytes, what it prints and which exit status it gives.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "zeb/tests/expected_texts.h"
#include "zeb/zeb_run.h"

using zeb::CreateOutcome;
using zeb::MessageFileOps;
using zeb::RunZeb;
using zeb::ZebOutcome;

namespace {

// The defaulted comparison takes in all three fields, so comparing two vectors of calls also
// checks their order, their number and every byte.
struct FileCall {
    std::string op;  // "create" or "append"
    std::string name;
    std::string bytes;
    bool operator==(const FileCall&) const = default;
};

// gtest prints a failed comparison through this operator. PrintToString puts the bytes in quotes
// and escapes CR and LF, so a buffer entry shows its leading \r\n instead of breaking the report's
// line.
std::ostream& operator<<(std::ostream& out, const FileCall& call) {
    return out << call.op << " " << call.name << " [" << testing::PrintToString(call.bytes) << "]";
}

// Stands in for the file system: answers every create and append as told and
// records each call.
struct RecordedFiles {
    // By default both operations succeed; a test changes these answers to steer RunZeb into its
    // other branches.
    CreateOutcome createAnswer = CreateOutcome::CREATED;
    bool appendAnswer = true;
    std::string failureLine = "what the host says about it";
    // Calls pile up in the order they arrive and are never cleared here, so a test that compares
    // them needs a new object for each run.
    std::vector<FileCall> calls;

    // The lambdas hold this object's address and read the answers when called, not when Ops is
    // called. The object must therefore outlive the returned operations. The first lambda fills
    // createNew and the second appendOnce, following the order of the struct's members.
    MessageFileOps Ops() {
        return {
            [this](std::string_view name, std::string_view bytes, std::string& reason) {
                // The arguments are views that need not outlive the call, so their text is copied
                // into the record.
                calls.push_back({"create", std::string(name), std::string(bytes)});
                // ALREADY_EXISTS leaves reason alone because it is no failure; a line seen after a
                // failed append can then only have come from the append.
                if (createAnswer == CreateOutcome::FAILED) reason = failureLine;
                return createAnswer;
            },
            [this](std::string_view name, std::string_view bytes, std::string& reason) {
                calls.push_back({"append", std::string(name), std::string(bytes)});
                if (!appendAnswer) reason = failureLine;
                return appendAnswer;
            },
        };
    }
};

// One row of the table test: what RunZeb is given, how the two file operations answer, and then
// the console text, exit status and calls expected from it.
struct RunCase {
    const char* label;
    bool inGame;
    std::vector<std::string_view> words;
    CreateOutcome createAnswer;
    bool appendAnswer;
    std::string console;
    int32_t exitStatus;
    std::vector<FileCall> calls;
};

// A failing operation's line goes beside the error text, never into it.
TEST(RunZeb, AFailuresLineGoesToTheDiagnosticBesideTheErrorText) {
    RecordedFiles files;
    // The waiting file sends RunZeb on to the append, whose refusal gives the buffer error and the
    // failure line.
    files.createAnswer = CreateOutcome::ALREADY_EXISTS;
    files.appendAnswer = false;
    const std::vector<std::string_view> words = {"HELLO"};
    ZebOutcome outcome = RunZeb(true, words, files.Ops());
    EXPECT_EQ(outcome.console, EXPECTED_BUFFER_ERROR);
    EXPECT_EQ(outcome.diagnostic, files.failureLine);
    // The append answer is still false, but RunZeb returns on FAILED before it would append, so
    // this line comes from the create.
    files.createAnswer = CreateOutcome::FAILED;
    outcome = RunZeb(true, words, files.Ops());
    EXPECT_EQ(outcome.console, EXPECTED_MESSAGE_FILE_ERROR);
    EXPECT_EQ(outcome.diagnostic, files.failureLine);
    files.createAnswer = CreateOutcome::CREATED;
    outcome = RunZeb(true, words, files.Ops());
    EXPECT_EQ(outcome.diagnostic, "");
}

// Each row fixes the whole result of one run. The line-break row shows why files and console are
// compared apart: the word UP\nDOWN reaches the file as UP, CR LF, DOWN, while the console shows
// the same break as the four characters \x0A.
TEST(RunZeb, ChoosesTheFileAndPrintsExactly) {
    const auto created = CreateOutcome::CREATED;
    const auto exists = CreateOutcome::ALREADY_EXISTS;
    const auto failed = CreateOutcome::FAILED;
    // clang-format off
    const RunCase cases[] = {
        {"banner without words", false, {}, created, true, EXPECTED_BANNER, 0, {}},
        {"banner with words", false, {"HELLO", "WORLD"}, created, true, EXPECTED_BANNER, 0, {}},
        {"no words", true, {}, created, true, "", 0, {}},
        {"new message file", true, {"HELLO", "WORLD"}, created, true, TO_FILE + "HELLO WORLD", 0,
         {{"create", "ZEB.TXT", "HELLO WORLD"}}},
        {"waiting message", true, {"HELLO", "WORLD"}, exists, true, TO_BUFFER + "HELLO WORLD", 0,
         {{"create", "ZEB.TXT", "HELLO WORLD"}, {"append", "ZEBBUFF.TXT", "\r\nHELLO WORLD"}}},
        {"single word", true, {"PING"}, created, true, TO_FILE + "PING", 0, {{"create", "ZEB.TXT", "PING"}}},
        {"percent words", true, {"50%", "%s%d%n"}, exists, true, TO_BUFFER + "50% %s%d%n", 0,
         {{"create", "ZEB.TXT", "50% %s%d%n"}, {"append", "ZEBBUFF.TXT", "\r\n50% %s%d%n"}}},
        {"line break in a word", true, {"UP\nDOWN", "X"}, created, true, TO_FILE + "UP\\x0ADOWN X", 0,
         {{"create", "ZEB.TXT", "UP\r\nDOWN X"}}},
        {"terminal escapes in words", true, {"\x1b[2J", "\x9b" "1m", "\xc2\x9b" "0m", "\xc3\xa9t\xc3\xa9"}, exists, true,
         TO_BUFFER + "\\x1B[2J \\x9B1m \\xC2\\x9B0m \xc3\xa9t\xc3\xa9", 0,
         {{"create", "ZEB.TXT", "\x1b[2J \x9b" "1m \xc2\x9b" "0m \xc3\xa9t\xc3\xa9"},
          {"append", "ZEBBUFF.TXT", "\r\n\x1b[2J \x9b" "1m \xc2\x9b" "0m \xc3\xa9t\xc3\xa9"}}},
        {"buffer cannot be opened", true, {"HELLO", "WORLD"}, exists, false, EXPECTED_BUFFER_ERROR, 1,
         {{"create", "ZEB.TXT", "HELLO WORLD"}, {"append", "ZEBBUFF.TXT", "\r\nHELLO WORLD"}}},
        {"message file cannot be created", true, {"HELLO", "WORLD"}, failed, true,
         EXPECTED_MESSAGE_FILE_ERROR, 1, {{"create", "ZEB.TXT", "HELLO WORLD"}}},
    };
    // clang-format on
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.label);
        RecordedFiles files;
        files.createAnswer = c.createAnswer;
        files.appendAnswer = c.appendAnswer;
        const ZebOutcome outcome = RunZeb(c.inGame, c.words, files.Ops());
        EXPECT_EQ(outcome.console, c.console);
        EXPECT_EQ(outcome.exitStatus, c.exitStatus);
        // An empty list demands that no file was touched, as for the banner and for a run without
        // words. For a waiting message the create must come first and the append second.
        EXPECT_EQ(files.calls, c.calls);
    }
}

}  // namespace
