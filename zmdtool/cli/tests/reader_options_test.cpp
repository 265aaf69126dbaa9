// import's --timeout and --memory: the caged reader's limits from the command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zmdtool/cli/command_line.h"

using zmdtool::ParseCommandLine;
using zmdtool::ToolCommand;

namespace {

// Runs command lines through ParseCommandLine in process and checks the reader limits it leaves in
// the command, or the exact error text when it refuses. Both tests go through one helper, which
// puts the program's name in front of its own copy of the words, so the tables hold only what
// follows it. The argv pointers borrow from that copy and are good only until the helper returns.
bool ParseWords(std::vector<std::string> words, ToolCommand& command, std::string& error) {
    words.insert(words.begin(), "zmdtool");
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), command, error);
}

// An option left out keeps its default, 30 seconds or 2 GiB. Size suffixes count in powers of 1024
// in either case, so 64kb is 65536 bytes, while a bare number is bytes. The last row holds both
// upper limits, which are themselves allowed.
TEST(ReaderOptions, TakeSecondsAndSizes) {
    struct Case {
        std::vector<std::string> words;
        double seconds;
        uint64_t bytes;
    };
    // clang-format off
    const Case cases[] = {
        {{"import", "in.ply", "OUT.ZMD"},                                30.0, uint64_t(2) << 30},
        {{"import", "in.ply", "OUT.ZMD", "--timeout", "2.5"},            2.5,  uint64_t(2) << 30},
        {{"import", "in.ply", "OUT.ZMD", "--memory=512M"},               30.0, uint64_t(512) << 20},
        {{"import", "in.ply", "OUT.ZMD", "--memory", "3GiB"},            30.0, uint64_t(3) << 30},
        {{"import", "in.ply", "OUT.ZMD", "--memory", "64kb"},            30.0, uint64_t(64) << 10},
        {{"import", "in.ply", "OUT.ZMD", "--memory", "1000000"},         30.0, 1000000},
        {{"import", "in.ply", "OUT.ZMD", "--memory", "1T", "--timeout", "86400"}, 86400.0, uint64_t(1) << 40},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Fresh for each case, so a limit set by one row cannot pass for the default in the next.
        ToolCommand command;
        std::string error;
        ASSERT_TRUE(ParseWords(c.words, command, error)) << error;
        // Exact comparison holds because 2.5, 30 and 86400 have exact binary forms.
        EXPECT_EQ(command.reader.seconds, c.seconds);
        EXPECT_EQ(command.reader.bytes, c.bytes);
    }
}

// 1025G is one step past 1T (1024G), and the 23-digit size exceeds 64 bits, so it must be refused,
// not wrapped into range.
TEST(ReaderOptions, RefuseWhatIsNoLimit) {
    struct Case {
        std::vector<std::string> words;
        const char* message;
    };
    const std::string timeout = "--timeout needs a number of seconds above 0 and at most 86400, not ";
    const std::string memory = "--memory needs a size above 0 and at most 1T, such as 512M or 2G, not ";
    const Case cases[] = {
        {{"import", "a", "b", "--timeout", "0"}, "'0'"},
        {{"import", "a", "b", "--timeout", "-1"}, "'-1'"},
        {{"import", "a", "b", "--timeout", "nan"}, "'nan'"},
        {{"import", "a", "b", "--timeout", "86401"}, "'86401'"},
        {{"import", "a", "b", "--timeout", "5s"}, "'5s'"},
        {{"import", "a", "b", "--memory", "0"}, "'0'"},
        {{"import", "a", "b", "--memory", "2X"}, "'2X'"},
        {{"import", "a", "b", "--memory", "-5M"}, "'-5M'"},
        {{"import", "a", "b", "--memory", "1025G"}, "'1025G'"},
        {{"import", "a", "b", "--memory", "99999999999999999999999"}, "'99999999999999999999999'"},
        {{"import", "a", "b", "--memory", "M"}, "'M'"},
    };
    for (const Case& c : cases) {
        ToolCommand command;
        std::string error;
        EXPECT_FALSE(ParseWords(c.words, command, error));
        // Index 3 is the option because these words lack the program's name.
        const bool isTimeout = c.words[3] == "--timeout";
        EXPECT_EQ(error, (isTimeout ? timeout : memory) + c.message);
    }
    ToolCommand command;
    std::string error;
    // 3 seconds would suit import, so the refusal here comes from the verb.
    EXPECT_FALSE(ParseWords({"export", "A.ZMD", "out.obj", "--timeout", "3"}, command, error));
    EXPECT_EQ(error, "export has no option --timeout");
}

}  // namespace
