// A slot or line rewritten in place whose write comes up short (the file-size
// limit lies inside it, the disk fails half way): the bytes that did change are
// written back, so the slot or line is as it was and the next run handles it as
// it would have, never a line half new and half old (`ABC,-500` and the old
// line's blanks) that reads as whole and that no later run would repair.
#include <gtest/gtest.h>

#include "starsift/tests/scan_fixture.h"
#include "testsupport/child_process.h"

using starsift::HostFileServices;
using starsift::StarSearch;

namespace {

using namespace scan_fixture;
using Args = std::vector<std::string>;

// A line with one byte changed.
Bytes Changed(Bytes line, size_t at, char byte) {
    line[at] = byte;
    return line;
}

class PartialRewriteTest : public DataFolderTest {};

TEST_F(PartialRewriteTest, ALineCutShortInPlaceIsWrittenBack) {
    // ABC is star 1: its line lies at bytes 62 to 123 of STARMAP.TXT, which an
    // earlier run made 124 bytes long; a limit of 70 bytes cuts its rewrite after
    // "ABC,-500".
    struct Case {
        const char* what;
        Bytes mapped_before, text_before;
        std::string second_console;  // the run after, without a limit, elsewhere
        Bytes text_after_second;
    };
    const Bytes broken_abc = Changed(Line("ABC"), 5, '\0');
    const Case cases[] = {
        // Found now: its placeholder line is rewritten. Cut short and kept, the
        // mixed line would pass for ABC's placeholder line for every run that does
        // not find ABC.
        {"a placeholder line of a star found", ZeroSlot() + ZeroSlot(), Line("Nowhere") + Line("ABC"),
         "Nowhere (REPRISE) (OUT OF RANGE)\nABC (REPRISE) (OUT OF RANGE)\n" + Counts(0, 2, 0, 0),
         Line("Nowhere") + Line("ABC")},
        // Already mapped with a broken line: the line is rebuilt from the slot. Cut
        // short and kept, the mixed line would be whole and sound, and the slot's
        // name would keep every later run from rebuilding it.
        {"a broken line beside a mapped slot", ZeroSlot() + ABC_SLOT, Line("Nowhere") + broken_abc,
         "Nowhere (REPRISE) (OUT OF RANGE)\nABC (ALREADY MAPPED)\n" + Counts(0, 1, 1, 0), Line("Nowhere") + ABC_LINE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetMap(StarMap({NOWHERE_RECORD, ABC_RECORD}));
        SetResults(c.mapped_before, c.text_before);
        childproc::Options limited = Program(With({"--data-dir", dir_.str()}, BOX_A), dir_.path());
        limited.fileSizeLimit = 70;
        const childproc::Result r = childproc::Run(limited);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.ends_with("CANNOT WRITE STARMAP.TXT\n")) << r.out;
        EXPECT_EQ(Text(), c.text_before) << "the line is as it was";
        EXPECT_EQ(Mapped(), c.mapped_before);

        // Elsewhere, where ABC is not found, a run finds the line as it was.
        const childproc::Result later = childproc::Run(Program(With({"--data-dir", dir_.str()}, BOX_B), dir_.path()));
        EXPECT_EQ(later.status, 0);
        EXPECT_EQ(later.out, Opening() + c.second_console);
        EXPECT_EQ(Text(), c.text_after_second);
    }
}

TEST_F(PartialRewriteTest, ASlotOrLineCutShortInPlaceIsWrittenBack) {
    // ABC is found over the placeholders of an earlier run; the rewrite of its
    // line or its slot stops after a few bytes.
    const Bytes mapped_before = ZeroSlot() + ZeroSlot(), text_before = Line("Nowhere") + Line("ABC");
    struct Case {
        const char* file;
        int64_t offset, keeps;
        std::string console;
        Bytes mapped, text;
    };
    const Case cases[] = {
        {"STARMAP.TXT", 62, 8, "Nowhere (REPRISE) (OUT OF RANGE)\nABC (REPRISE) (IN RANGE)\nCANNOT WRITE STARMAP.TXT\n",
         mapped_before, text_before},
        // Star by star the line comes first: it stays, beside the old slot.
        {"STARMAP2.BIN", 44, 16,
         "Nowhere (REPRISE) (OUT OF RANGE)\nABC (REPRISE) (IN RANGE)\nCANNOT WRITE STARMAP2.BIN\n", mapped_before,
         Line("Nowhere") + ABC_LINE},
    };
    for (const bool fast : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.file) + (fast ? ", fast engine" : ", star by star"));
            SetMap(StarMap({NOWHERE_RECORD, ABC_RECORD}));
            SetResults(mapped_before, text_before);
            ExpectFailedWrite(c.file, c.offset, c.keeps, fast, c.console, c.mapped, c.text);
        }
    }
}

}  // namespace
