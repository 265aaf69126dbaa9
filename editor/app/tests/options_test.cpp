/*
 * Calls ParseOptions directly, without starting the program, and checks the fields it fills or the
 * reason it gives. Accepted command lines come first: the defaults, where the model name may
 * stand, requests for help or version, and the remaining options. A table of refused lines with
 * their exact messages closes the file. The tests go through one helper that puts the program name
 * in front.
 */
#include "editor/app/options.h"

#include <gtest/gtest.h>

#include <vector>

using facetine::Options;
using facetine::OptionsRequest;
using facetine::ParseOptions;

namespace {

// The arguments are taken by value, so inserting the program name leaves the case tables
// unchanged. No null pointer ends the array, so the parser has to go by argc.
bool Parse(std::vector<const char*> args, Options& options, std::string& error) {
    args.insert(args.begin(), "facetine");
    return ParseOptions(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(Options, WindowDefaults) {
    Options o;
    std::string error;
    ASSERT_TRUE(Parse({}, o, error));
    EXPECT_FALSE(o.headless);
    EXPECT_EQ(o.scale, 3);
    EXPECT_TRUE(o.aspect);
    EXPECT_FALSE(o.fullscreen);
    EXPECT_TRUE(o.vsync);
    EXPECT_TRUE(o.record.empty());
    EXPECT_EQ(o.model, "FACETINE.ZMD");
    EXPECT_EQ(o.request, OptionsRequest::Run);
}

TEST(Options, TheModelFileStandsAnywhereAndDashDashEndsTheOptions) {
    // The last three cases show that "--" turns even a known option into a file name: "-- --help"
    // edits a file called "--help" and asks for no help.
    const std::pair<std::vector<const char*>, const char*> cases[] = {
        {{"ship.zmd"}, "ship.zmd"},
        {{"--scale", "2", "my models/ship one.zmd", "--no-aspect"}, "my models/ship one.zmd"},
        {{"--headless", "--script", "-", "/tmp/a.zmd"}, "/tmp/a.zmd"},
        {{"--", "--scale"}, "--scale"},
        {{"--no-vsync", "--", "-x.zmd"}, "-x.zmd"},
        {{"--", "--help"}, "--help"},
    };
    for (const auto& [args, model] : cases) {
        // Fresh for each case, so a model name from the case before cannot make this one pass.
        Options o;
        std::string error;
        ASSERT_TRUE(Parse(args, o, error)) << error;
        EXPECT_EQ(o.model, model);
        EXPECT_EQ(o.request, OptionsRequest::Run);
    }
}

TEST(Options, HelpAndVersionAnswerWhateverElseTheLineHolds) {
    // Scale 99 and two model files would each be refused on their own, so a request has to win
    // over errors that stand before it. With both requests on the line, the first one counts here.
    const std::pair<std::vector<const char*>, OptionsRequest> cases[] = {
        {{"--help"}, OptionsRequest::Help},
        {{"-h"}, OptionsRequest::Help},
        {{"--scale", "99", "--help"}, OptionsRequest::Help},
        {{"a.zmd", "b.zmd", "--version"}, OptionsRequest::Version},
        {{"--version", "--help"}, OptionsRequest::Version},
    };
    for (const auto& [args, request] : cases) {
        Options o;
        std::string error;
        ASSERT_TRUE(Parse(args, o, error)) << error;
        EXPECT_EQ(o.request, request);
    }
}

TEST(Options, EveryOptionIsRead) {
    Options o;
    std::string error;
    ASSERT_TRUE(Parse({"--scale", "5", "--no-aspect", "--fullscreen", "--no-vsync", "--record", "s.txt"}, o, error))
        << error;
    EXPECT_EQ(o.scale, 5);
    EXPECT_FALSE(o.aspect);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_FALSE(o.vsync);
    EXPECT_EQ(o.record, "s.txt");

    // The same Options object is used again on purpose or not, but this passes only if the earlier
    // --record no longer counts, as --record is refused together with --headless.
    ASSERT_TRUE(Parse({"--headless", "--script", "-"}, o, error)) << error;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.script, "-");
    // --script stands before --headless here, so whether the two go together can be judged only
    // after the whole line is read.
    ASSERT_TRUE(Parse({"--script", "run.txt", "--headless", "--scale", "2"}, o, error)) << error;
    EXPECT_EQ(o.script, "run.txt");
}

TEST(Options, UnusableCommandLinesAreRefused) {
    // 0 and 17 lie just outside the range 1 to 16, and "2x" shows that a number with something
    // after it is not cut down to 2. An empty argument counts as a given model name, not as a
    // missing one.
    const std::pair<std::vector<const char*>, const char*> cases[] = {
        {{"--headless"}, "--headless needs --script FILE or --script -"},
        {{"--script", "a.txt"}, "--script works only with --headless"},
        {{"--headless", "--script"}, "--script needs a file name or -"},
        {{"--headless", "--script", "a", "--record", "r"}, "--record works only in window mode"},
        {{"--desktop", "--headless", "--script", "a"}, "--desktop works only in window mode"},
        {{"--record"}, "--record needs a file name"},
        {{"--scale", "0"}, "--scale needs a whole number from 1 to 16"},
        {{"--scale", "17"}, "--scale needs a whole number from 1 to 16"},
        {{"--scale", "2x"}, "--scale needs a whole number from 1 to 16"},
        {{"--scale"}, "--scale needs a whole number from 1 to 16"},
        {{"--verbose"}, "unknown option --verbose"},
        {{"-x.zmd"}, "unknown option -x.zmd"},
        {{"a.zmd", "b.zmd"}, "one model file only, got a.zmd and b.zmd"},
        {{""}, "the model file name is empty"},
    };
    for (const auto& [args, expected] : cases) {
        Options o;
        std::string error;
        EXPECT_FALSE(Parse(args, o, error)) << expected;
        // The reason carries no "facetine: " in front; the program adds that when it prints the
        // message.
        EXPECT_EQ(error, expected);
    }
}

}  // namespace
