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

// Under a file-size limit a write across it comes up short inside a line, and a
// kill before that line is written back would leave it half new: a broken line
// that the short write mended into a sound one (zero bytes overwritten) would be
// kept by every later run. So no write crosses the limit: the whole lines below
// it are written, the run says CANNOT WRITE, and the files are as a kill at any
// moment of the run leaves them.
TEST_F(PartialRewriteTest, NoWriteCrossesTheFileSizeLimit) {
    // The kernel's limit as the host reads it, and a kill after any write: each
    // write is one the process may be killed right after.
    class LimitedFiles : public HostFileServices {
    public:
        int64_t limit = 0;
        std::vector<std::pair<int64_t, size_t>> writes;  // offset and size
        int64_t FileSizeLimit() override { return limit; }
        int64_t WriteAt(Handle handle, int64_t at, const void* buffer, size_t size) override {
            writes.push_back({at, size});
            if (at >= limit) return -1;
            const size_t n = std::min<size_t>(size, size_t(limit - at));
            return HostFileServices::WriteAt(handle, at, buffer, n);
        }
    };
    // Nowhere's line is broken by zero bytes at its start only: a short write of
    // its first bytes would make it whole and sound, with the old line's rest.
    Bytes broken_nowhere = Line("XY");
    for (size_t i = 0; i < 5; ++i) broken_nowhere[i] = '\0';
    for (const int64_t limit : {int64_t(7), int64_t(61), int64_t(62), int64_t(130)}) {
        SCOPED_TRACE(limit);
        SetMap(StarMap({NOWHERE_RECORD, ABC_RECORD}));
        SetResults(ZeroSlot() + ZeroSlot(), broken_nowhere + Line("ABC"));
        LimitedFiles files;
        files.limit = limit;
        const RunOutput r = RunIn(dir_, BOX_B, &files, StarSearch());
        for (const auto& [at, size] : files.writes) EXPECT_LE(at + int64_t(size), limit) << "a write at " << at;
        const Bytes text = Text();
        ASSERT_EQ(text.size(), 124u);
        // Nowhere's line is its new one, or as it was: never a mix.
        const Bytes first(text.begin(), text.begin() + 62);
        EXPECT_TRUE(first == Line("Nowhere") || first == broken_nowhere) << limit;
        EXPECT_EQ(r.status, limit >= 62 ? 0 : 1) << "only Nowhere's line is written";
    }
}

}  // namespace
