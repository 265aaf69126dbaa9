// Text from a file or an argument shown on the console: control bytes come out as
// \xNN, so a star name, an argument or a link's target cannot clear the screen or
// start an escape sequence; ordinary names, ASCII, UTF-8 or Latin-1, come out
// unchanged.
#include "starsift/run/safe_text.h"

#include <gtest/gtest.h>

#include "starsift/tests/scan_fixture.h"
#include "testsupport/child_process.h"

using starsift::ConsoleName;

namespace {

using namespace scan_fixture;

TEST(ConsoleName, EscapesControlBytesAndKeepsTheRest) {
    struct Case {
        std::string text, shown;
    };
    // clang-format off
    const Case cases[] = {
        {"Vekel Prime", "Vekel Prime"},
        {"50% off, \\ and \"quotes\"", "50% off, \\ and \"quotes\""},
        {"V\xC3\xA9kel \xE2\x98\x85", "V\xC3\xA9kel \xE2\x98\x85"},    // UTF-8
        {"V\xE9kel", "V\xE9kel"},                                      // Latin-1
        {"\x1B[2J\x1B]0;owned\x07", "\\x1B[2J\\x1B]0;owned\\x07"},    // ESC, BEL
        {"a\tb\nc\rd\x7F", "a\\x09b\\x0Ac\\x0Dd\\x7F"},
        {std::string("nul\0in", 6), "nul\\x00in"},
        {"csi \xC2\x9B" "2J", "csi \\xC2\\x9B2J"},                    // a C1 control in UTF-8
        {"raw \x9B" "2J \x85", "raw \\x9B2J \\x85"},                   // C1 controls as bytes
        {"cut \xC3", "cut \xC3"},                                      // a letter of no sequence
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(ConsoleName(c.text), c.shown);
    }
}

TEST(ConsoleName, StarNamesAndArgumentsOnTheConsole) {
    TempDir work;
    const std::string evil = "Evil\x1B[2J\x07";
    WriteFile(work / "STARMAP.BIN", StarMap({Record(ABC_ID, evil), DENEB_RECORD}));
    const childproc::Result r = childproc::Run(Program(BOX_A, work.path()));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, Opening() + "Evil\\x1B[2J\\x07 (IN RANGE)\nDeneb Far (IN RANGE)\n" + Counts(2, 0, 0, 0));
    // The file keeps the name as the star map has it.
    EXPECT_EQ(ReadFile(work / "STARMAP.TXT"), Line(evil + ",-50000,-50000,-50000") + DENEB_LINE);

    // The plan names the arguments and the filter it reads.
    const childproc::Result plan =
        childproc::Run(Program({"--plan", "0", "0", "\x1B[31m", "10", "10", "10", "E\x1B"}, work.path()));
    EXPECT_EQ(plan.status, 0);
    EXPECT_NE(plan.out.find("note: z_origin \"\\x1B[31m\" is read as 0"), std::string::npos) << plan.out;
    EXPECT_NE(plan.out.find("filter: names beginning with \"E\\x1B\""), std::string::npos) << plan.out;
    EXPECT_EQ(plan.out.find('\x1B'), std::string::npos) << plan.out;
}

}  // namespace
