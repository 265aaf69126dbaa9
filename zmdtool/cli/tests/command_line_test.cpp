/*
 * Hands word lists to ParseCommandLine and compares the filled ToolCommand or the exact refusal
 * text, then checks the frame-name patterns that a turntable takes as its output. Accepted and
 * refused command lines both pass through the Parse helper, which adds the program name and builds
 * the argv array. The files named here need not exist, since parsing only records their names. The
 * pattern test works on CheckFramePattern and ExpandFramePattern directly, with the check run
 * before any expansion.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zmdtool/cli/command_line.h"
#include "zmdtool/render/frame_pattern.h"

using zmdtool::CheckFramePattern;
using zmdtool::ExpandFramePattern;
using zmdtool::ParseCommandLine;
using zmdtool::PolygonOrder;
using zmdtool::ToolCommand;
using zmdtool::ToolVerb;

namespace {

// Takes words by value, so adding the program name leaves the caller's list alone. An empty list
// still gives argc 1, which is how the "no command given" case is reached. No null pointer is put
// after the last word, so the parser has to stop at argc.
bool Parse(std::vector<std::string> words, ToolCommand& command, std::string& reason) {
    // This has to come before the pointers are collected: inserting moves the strings, and a
    // c_str() taken earlier could dangle.
    words.insert(words.begin(), "zmdtool");
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), command, reason);
}

// One command object serves every parse in turn, so the test also shows that values from an
// earlier line do not linger: --quad-angle 25 is followed by a line without it that must read 10
// again.
TEST(CommandLine, ReadsEveryVerbWithItsFilesAndOptions) {
    ToolCommand c;
    std::string error;

    ASSERT_TRUE(Parse({"info", "A.ZMD"}, c, error)) << error;
    EXPECT_EQ(c.verb, ToolVerb::Info);
    EXPECT_EQ(c.input, "A.ZMD");

    ASSERT_TRUE(Parse({"export", "A.ZMD", "out.obj"}, c, error)) << error;
    EXPECT_EQ(c.verb, ToolVerb::Export);
    EXPECT_EQ(c.output, "out.obj");

    // The options stand before, between and after the two files, so input and output must be
    // picked by their order among the plain words. Both value forms appear, and a leading plus is
    // accepted: "+200" reads as 200.
    ASSERT_TRUE(
        Parse({"import", "--flip-y", "in.obj", "--scale=2.5", "OUT.ZMD", "--centre", "--colour", "+200"}, c, error))
        << error;
    EXPECT_EQ(c.verb, ToolVerb::Import);
    EXPECT_EQ(c.input, "in.obj");
    EXPECT_EQ(c.output, "OUT.ZMD");
    // Exact comparison is sound here because 2.5, like the other fractions in this test, has an
    // exact binary form.
    EXPECT_EQ(c.import.scale, 2.5);
    EXPECT_TRUE(c.import.centre);
    EXPECT_TRUE(c.import.flipY);
    EXPECT_EQ(c.import.colour, 200);
    // From here on the options that were not given are checked for their defaults; 1000 is also
    // the highest budget the parser accepts.
    EXPECT_EQ(c.import.budget, 1000);
    EXPECT_FALSE(c.import.shade);
    EXPECT_EQ(c.import.order, PolygonOrder::AsRead);
    EXPECT_EQ(c.import.fit, 0.0);  // a scale of its own: no fit
    EXPECT_FALSE(c.import.startViewFit);

    // Without --scale or --fit: fitted to the editor's start view.
    ASSERT_TRUE(Parse({"import", "in.stl", "OUT.ZMD", "--quad-angle", "25"}, c, error)) << error;
    EXPECT_EQ(c.import.quadAngle, 25.0);
    // The default size is stored as an ordinary fit of 220, and startViewFit is what marks it as
    // not asked for; scale stays at 1.
    EXPECT_EQ(c.import.fit, 220.0);
    EXPECT_TRUE(c.import.startViewFit);
    EXPECT_EQ(c.import.scale, 1.0);
    ASSERT_TRUE(Parse({"import", "in.stl", "OUT.ZMD"}, c, error)) << error;
    EXPECT_EQ(c.import.quadAngle, 10.0);

    // The values after --light and --view contain minus signs and commas but are single words,
    // each split into its numbers by the parser.
    ASSERT_TRUE(Parse({"import", "in.glb", "OUT.ZMD", "--fit", "120", "--budget", "300", "--shade", "--light",
                       "0,-1,0.5", "--ramp", "2", "--order", "back-to-front", "--view", "45,-10"},
                      c, error))
        << error;
    EXPECT_EQ(c.import.fit, 120.0);
    // An explicit --fit clears the flag although fit is still above 0, so code that needs to know
    // who chose the size must look at the flag.
    EXPECT_FALSE(c.import.startViewFit);
    EXPECT_EQ(c.import.budget, 300);
    EXPECT_TRUE(c.import.shade);
    EXPECT_EQ(c.import.light[1], -1.0);
    EXPECT_EQ(c.import.light[2], 0.5);
    EXPECT_EQ(c.import.ramp, 2);
    EXPECT_EQ(c.import.order, PolygonOrder::BackToFront);
    EXPECT_EQ(c.import.viewYaw, 45.0f);
    EXPECT_EQ(c.import.viewPitch, -10.0f);

    ASSERT_TRUE(Parse({"export", "A.ZMD", "out.glb", "--flip-y"}, c, error)) << error;
    // import and export share the option name, but each verb stores it in its own settings.
    EXPECT_TRUE(c.exporting.flipY);

    // "-30.5" follows an option that takes a value, so it is read as that value and not as another
    // option. Exponents are accepted: 1e1 is 10 and 3e2 is 300. Distance 0, background 4 and scale
    // 16 each sit on the edge of their allowed range.
    ASSERT_TRUE(Parse({"render", "A.ZMD", "f.png", "--yaw", "-30.5", "--pitch", "1e1", "--distance", "0", "--origin",
                       "1,-2.25,3e2", "--background", "4", "--scale", "16"},
                      c, error))
        << error;
    EXPECT_EQ(c.verb, ToolVerb::Render);
    EXPECT_EQ(c.render.yaw, -30.5f);
    EXPECT_EQ(c.render.pitch, 10.0f);
    EXPECT_EQ(c.render.distance, 0.0f);
    EXPECT_EQ(c.render.origin.x, 1.0f);
    EXPECT_EQ(c.render.origin.y, -2.25f);
    EXPECT_EQ(c.render.origin.z, 300.0f);
    EXPECT_EQ(c.render.backgroundIndex, 4);
    EXPECT_EQ(c.render.scale, 16);
    // Zero frames means no turntable was asked for; the option itself starts at 1, so the two
    // cannot be confused.
    EXPECT_EQ(c.render.turntableFrames, 0);
    // A distance of 0 was given on purpose, so the flag and not the value tells whether the option
    // was present.
    EXPECT_TRUE(c.render.distanceGiven);
    EXPECT_TRUE(c.render.originGiven);

    ASSERT_TRUE(Parse({"render", "A.ZMD", "--turntable", "36", "spin-%03d.png"}, c, error)) << error;
    EXPECT_EQ(c.render.turntableFrames, 36);
    // The pattern is stored unexpanded; parsing only checks it.
    EXPECT_EQ(c.output, "spin-%03d.png");

    // "--" ends the options, so a file may be called like one.
    ASSERT_TRUE(Parse({"export", "--", "--odd.ZMD", "-"}, c, error)) << error;
    EXPECT_EQ(c.input, "--odd.ZMD");
    EXPECT_EQ(c.output, "-");
}

TEST(CommandLine, RenderDefaultsAreTheEditorsStartingCamera) {
    ToolCommand c;
    std::string error;
    ASSERT_TRUE(Parse({"render", "A.ZMD", "f.png"}, c, error)) << error;
    EXPECT_EQ(c.render.yaw, 0.0f);
    EXPECT_EQ(c.render.pitch, 0.0f);
    // drawing_order_test.cpp spells out this same camera as --distance 300 and --origin 0,0,0, so
    // a change of the default does not reach it.
    EXPECT_EQ(c.render.distance, 300.0f);
    EXPECT_EQ(c.render.origin.x, 0.0f);
    EXPECT_EQ(c.render.origin.y, 0.0f);
    EXPECT_EQ(c.render.origin.z, 0.0f);
    EXPECT_EQ(c.render.backgroundIndex, 0);
    EXPECT_EQ(c.render.scale, 1);
}

// Messages are compared whole, so rewording one in the parser means changing its row here.
TEST(CommandLine, RefusesBadCommandLinesWithAMessageNamingTheProblem) {
    struct Case {
        std::vector<std::string> words;
        std::string message;
    };
    // Some rows pin down less obvious rules. "+-1" shows that accepting a plus does not let a
    // second sign through, and an empty --colour value counts as a bad number, not as a missing
    // value. 1e39 fits a double but not the float that holds yaw, so it is refused as not finite.
    // With --turntable 0 the name "b" has no frame field either, yet the number is reported: its
    // range is checked first.
    const Case cases[] = {
        {{}, "no command given"},
        {{"convert", "a", "b"}, "unknown command 'convert'"},
        {{"info"}, "info takes one file, 0 given"},
        {{"info", "a", "b"}, "info takes one file, 2 given"},
        {{"export", "a"}, "export takes two files, 1 given"},
        {{"info", "a", "--scale", "2"}, "info has no option --scale"},
        {{"export", "a", "b", "--centre"}, "export has no option --centre"},
        {{"import", "a", "b", "--yaw", "3"}, "import has no option --yaw"},
        {{"render", "a", "b", "--centre"}, "render has no option --centre"},
        {{"import", "a", "b", "--scale"}, "--scale needs a value"},
        {{"import", "a", "b", "--scale", "0"}, "--scale needs a finite number above 0, not '0'"},
        {{"import", "a", "b", "--scale", "-1"}, "--scale needs a finite number above 0, not '-1'"},
        {{"import", "a", "b", "--scale", "2x"}, "--scale needs a finite number above 0, not '2x'"},
        {{"import", "a", "b", "--scale", "inf"}, "--scale needs a finite number above 0, not 'inf'"},
        {{"import", "a", "b", "--scale", "nan"}, "--scale needs a finite number above 0, not 'nan'"},
        {{"import", "a", "b", "--centre=yes"}, "--centre takes no value"},
        {{"import", "a", "b", "--colour", "256"}, "--colour needs a whole number from 0 to 255, not '256'"},
        {{"import", "a", "b", "--colour", "-1"}, "--colour needs a whole number from 0 to 255, not '-1'"},
        {{"import", "a", "b", "--colour", "+-1"}, "--colour needs a whole number from 0 to 255, not '+-1'"},
        {{"import", "a", "b", "--colour", "3.0"}, "--colour needs a whole number from 0 to 255, not '3.0'"},
        {{"import", "a", "b", "--colour", ""}, "--colour needs a whole number from 0 to 255, not ''"},
        {{"import", "a", "b", "--flip-y", "--flip-y"}, "--flip-y is given more than once"},
        {{"import", "a", "b", "--fit", "0"}, "--fit needs a finite number above 0, not '0'"},
        {{"import", "a", "b", "--fit", "10", "--scale", "2"}, "--fit and --scale cannot be used together"},
        {{"import", "a", "b", "--colour", "5", "--ramp", "2"}, "--colour and --ramp cannot be used together"},
        {{"import", "a", "b", "--ramp", "4"}, "--ramp needs a whole number from 0 to 3, not '4'"},
        {{"import", "a", "b", "--quad-angle", "90"},
         "--quad-angle needs a number of degrees from 0 to below 90, not '90'"},
        {{"import", "a", "b", "--quad-angle", "-1"},
         "--quad-angle needs a number of degrees from 0 to below 90, not '-1'"},
        {{"import", "a", "b", "--quad-angle", "nan"},
         "--quad-angle needs a number of degrees from 0 to below 90, not 'nan'"},
        {{"import", "a", "b", "--budget", "0"}, "--budget needs a whole number from 1 to 1000, not '0'"},
        {{"import", "a", "b", "--light", "1,2,3"}, "--light needs --shade"},
        {{"import", "a", "b", "--shade", "--light", "0,0,0"},
         "--light needs three finite numbers X,Y,Z, not all 0, not '0,0,0'"},
        {{"import", "a", "b", "--order", "front-to-back"},
         "--order needs back-to-front or as-read, not 'front-to-back'"},
        {{"import", "a", "b", "--view", "10,20"}, "--view needs --order back-to-front"},
        {{"import", "a", "b", "--order", "back-to-front", "--view", "10"},
         "--view needs two finite numbers YAW,PITCH, not '10'"},
        {{"export", "a", "b", "--flip-y=1"}, "--flip-y takes no value"},
        {{"export", "a", "b", "--fit", "2"}, "export has no option --fit"},
        {{"render", "a", "b", "--yaw", "1e39"}, "--yaw needs a finite number, not '1e39'"},
        {{"render", "a", "b", "--pitch", " 5"}, "--pitch needs a finite number, not ' 5'"},
        {{"render", "a", "b", "--distance", "-0.5"}, "--distance needs a number of 0 or more, not '-0.5'"},
        {{"render", "a", "b", "--origin", "1,2"}, "--origin needs three finite numbers X,Y,Z, not '1,2'"},
        {{"render", "a", "b", "--origin", "1,2,3,4"}, "--origin needs three finite numbers X,Y,Z, not '1,2,3,4'"},
        {{"render", "a", "b", "--origin", "1,,3"}, "--origin needs three finite numbers X,Y,Z, not '1,,3'"},
        {{"render", "a", "b", "--background", "5"}, "--background needs a whole number from 0 to 4, not '5'"},
        {{"render", "a", "b", "--scale", "0"}, "--scale needs a whole number from 1 to 16, not '0'"},
        {{"render", "a", "b", "--scale", "17"}, "--scale needs a whole number from 1 to 16, not '17'"},
        {{"render", "a", "b", "--turntable", "0"}, "--turntable needs a whole number from 1 to 3600, not '0'"},
        {{"render", "a", "b.png", "--turntable", "4"},
         "the frame name 'b.png' needs exactly one frame number field such as %03d, found 0"},
        {{"render", "a", "b%d%d.png", "--turntable", "4"},
         "the frame name 'b%d%d.png' needs exactly one frame number field such as %03d, found 2"},
        {{"render", "a", "b%s.png", "--turntable", "4"},
         "the frame name 'b%s.png' has a '%' that is not %d, %0Nd (N 1..9) or %%"},
    };
    for (const Case& c : cases) {
        // Fresh objects for each row, so no message or setting carries over from the row before.
        ToolCommand command;
        std::string error;
        EXPECT_FALSE(Parse(c.words, command, error)) << c.message;
        EXPECT_EQ(error, c.message);
    }
}

// The width in a field is a minimum: %03d turns 7 into 007 but leaves 1234 whole, and %4d without
// the zero pads 42 with two spaces.
TEST(FramePattern, ExpandsTheOneNumberFieldAndKeepsPercentSigns) {
    struct Case {
        std::string pattern;
        int32_t frame;
        std::string name;
    };
    // In "100%%-%02d%%.png" each %% becomes one percent sign and does not count as a field, so
    // frame 5 gives "100%-05%.png".
    const Case cases[] = {
        {"spin-%03d.png", 7, "spin-007.png"},
        {"spin-%03d.png", 1234, "spin-1234.png"},
        {"%d.png", 0, "0.png"},
        {"f%4d.png", 42, "f  42.png"},
        {"100%%-%02d%%.png", 5, "100%-05%.png"},
        {"dir/%09d", 3, "dir/000000003"},
    };
    for (const Case& c : cases) {
        std::string error;
        // Asserted, so a pattern that fails the check is never expanded.
        ASSERT_TRUE(CheckFramePattern(c.pattern, error)) << c.pattern << ": " << error;
        EXPECT_EQ(ExpandFramePattern(c.pattern, c.frame), c.name);
    }
    // In order: a zero flag without a width, a width of two digits, a length modifier, a lone
    // percent sign, no field at all because %% is not one, and a valid field followed by a
    // dangling percent sign.
    for (const std::string bad : {"%0d.png", "%10d.png", "%ld.png", "%", "a%%", "%d%"}) {
        std::string error;
        EXPECT_FALSE(CheckFramePattern(bad, error)) << bad;
    }
}

}  // namespace
