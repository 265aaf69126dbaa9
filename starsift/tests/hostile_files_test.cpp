// Files that are not what they seem: result lines of zero bytes or without their
// CR LF (another program cut the file, or it has a hole), result files that are
// links to devices or FIFOs, and a star map that is a FIFO or a device. Both
// engines; the program itself where blocking or signals are at stake.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "starsift/tests/scan_fixture.h"
#include "testsupport/child_process.h"

using starsift::StarSearch;

namespace {

using namespace scan_fixture;
using Args = std::vector<std::string>;

class HostileFilesTest : public DataFolderTest {
protected:
    // A run in process; its console after the opening.
    std::string Run(const Args& args, int status, bool fast) {
        const RunOutput r = RunIn(dir_, args, nullptr, fast ? StarSearch() : StarSearch(SearchSectors));
        EXPECT_EQ(r.status, status);
        return AfterOpening(r);
    }
};

// A line with one byte changed.
Bytes Changed(Bytes line, size_t at, char byte) {
    line[at] = byte;
    return line;
}

TEST_F(HostileFilesTest, BrokenLinesCountAsMissingAndAreWrittenAsMissingLinesAre) {
    const Bytes zero_line(62, '\0');
    struct Case {
        const char* what;
        Bytes map, mapped_before, text_before;
        Args args;
        std::string console;
        Bytes text;  // STARMAP.TXT after; STARMAP2.BIN stays as it was unless said
        std::optional<Bytes> mapped = std::nullopt;
    };
    const Case cases[] = {
        {"lines of zero bytes beside mapped slots and a placeholder",
         StarMap({ABC_RECORD, NOWHERE_RECORD, DENEB_RECORD}), ABC_SLOT + ZeroSlot() + DENEB_SLOT,
         zero_line + zero_line + zero_line, BOX_A,
         "ABC (ALREADY MAPPED)\nNowhere (REPRISE) (OUT OF RANGE)\nDeneb Far (ALREADY MAPPED)\n" + Counts(0, 1, 2, 0),
         ABC_LINE + Line("Nowhere") + DENEB_LINE},
        {"a zero byte in the text, and no CR LF at bytes 60 and 61",
         StarMap({ABC_RECORD, NOWHERE_RECORD, DENEB_RECORD}), ABC_SLOT + ZeroSlot() + DENEB_SLOT,
         Changed(ABC_LINE, 30, '\0') + Changed(Line("Nowhere"), 60, ' ') + Changed(DENEB_LINE, 61, '\r'), BOX_A,
         "ABC (ALREADY MAPPED)\nNowhere (REPRISE) (OUT OF RANGE)\nDeneb Far (ALREADY MAPPED)\n" + Counts(0, 1, 2, 0),
         ABC_LINE + Line("Nowhere") + DENEB_LINE},
        {"sound lines around a broken one stay", StarMap({ABC_RECORD, NOWHERE_RECORD, DENEB_RECORD}),
         ABC_SLOT + ZeroSlot() + DENEB_SLOT, Line("kept as it is") + zero_line + Line("this one too"), BOX_A,
         "ABC (ALREADY MAPPED)\nNowhere (REPRISE) (OUT OF RANGE)\nDeneb Far (ALREADY MAPPED)\n" + Counts(0, 1, 2, 0),
         Line("kept as it is") + Line("Nowhere") + Line("this one too")},
        {"stars passed over by the filter", StarMap({ABC_RECORD, NOWHERE_RECORD}), ABC_SLOT + ZeroSlot(),
         zero_line + Changed(Line("Nowhere"), 5, '\0'), With(BOX_A, {"x"}), Counts(0, 0, 0, 2),
         ABC_LINE + Line("Nowhere")},
        {"a star found over a broken line", StarMap({DENEB_RECORD}), ZeroSlot(), zero_line, BOX_A,
         "Deneb Far (REPRISE) (IN RANGE)\n" + Counts(1, 0, 0, 0), DENEB_LINE, DENEB_SLOT},
    };
    for (const bool fast : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (fast ? ", fast engine" : ", star by star"));
            SetMap(c.map);
            SetResults(c.mapped_before, c.text_before);
            EXPECT_EQ(Run(c.args, 0, fast), c.console);
            EXPECT_EQ(Text(), c.text);
            EXPECT_EQ(Mapped(), c.mapped.value_or(c.mapped_before));
        }
    }
}

TEST_F(HostileFilesTest, AHoleInTheTextFileIsFilledWithLines) {
    // Another program cut STARMAP.TXT back while a run wrote behind its end: the
    // file then has a hole that reads as zero bytes.
    for (const bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast engine" : "star by star");
        SetMap(StarMap({ABC_RECORD, DENEB_RECORD, NOWHERE_RECORD}));
        SetResults(ABC_SLOT + DENEB_SLOT + ZeroSlot(), "");
        ASSERT_EQ(::truncate((dir_ / "STARMAP.TXT").c_str(), 2 * 62), 0);
        {
            const int fd = ::open((dir_ / "STARMAP.TXT").c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            const Bytes last = Line("Nowhere");
            ASSERT_EQ(::pwrite(fd, last.data(), last.size(), 2 * 62), 62);
            ::close(fd);
        }
        EXPECT_EQ(Run(BOX_A, 0, fast),
                  "ABC (ALREADY MAPPED)\nDeneb Far (ALREADY MAPPED)\nNowhere (REPRISE) (OUT OF RANGE)\n" +
                      Counts(0, 1, 2, 0));
        EXPECT_EQ(Text(), ABC_LINE + DENEB_LINE + Line("Nowhere"));
    }
}

TEST_F(HostileFilesTest, ResultFilesThatAreNoRegularFilesAreRefused) {
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    struct Case {
        const char* what;
        const char* file;  // the result file that is a link
        const char* target;
        std::string console;
    };
    const Case cases[] = {
        {"STARMAP2.BIN to /dev/null", "STARMAP2.BIN", "/dev/null", "CANNOT CREATE STARMAP2.BIN\n"},
        {"STARMAP2.BIN to a FIFO", "STARMAP2.BIN", "fifo", "CANNOT CREATE STARMAP2.BIN\n"},
        {"STARMAP.TXT to /dev/null", "STARMAP.TXT", "/dev/null", "CANNOT CREATE STARMAP.TXT\n"},
        {"STARMAP.TXT to a folder", "STARMAP.TXT", ".", "CANNOT CREATE STARMAP.TXT\n"},
    };
    SetMap(StarMap({ABC_RECORD}));
    for (const bool fast : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (fast ? ", fast engine" : ", star by star"));
            RemoveResults();
            std::filesystem::create_symlink(c.target, dir_ / c.file);
            EXPECT_EQ(Run(BOX_A, 1, fast), c.console);
            EXPECT_TRUE(std::filesystem::is_symlink(dir_ / c.file));
            // The STARMAP2.BIN this run created is removed again.
            EXPECT_EQ(std::filesystem::exists(dir_ / "STARMAP2.BIN"), c.file == std::string("STARMAP2.BIN"));
            std::filesystem::remove(dir_ / c.file);
        }
    }
    // A link to a regular file in the data folder (or below it, however it is
    // written) is that file: the run keeps its results there.
    std::filesystem::create_directory(dir_ / "sub");
    const std::string folder_name = dir_.path().filename().string();
    for (const std::string& target : {std::string("kept.bin"), std::string("sub/kept.bin"),
                                      "../" + folder_name + "/kept.bin", (dir_ / "kept.bin").string()}) {
        SCOPED_TRACE(target);
        RemoveResults();
        WriteFile(dir_.path() / target, "");
        std::filesystem::create_symlink(target, dir_ / "STARMAP2.BIN");
        EXPECT_EQ(Run(BOX_A, 0, true), "ABC (IN RANGE)\n" + Counts(1, 0, 0, 0));
        EXPECT_EQ(ReadFile(dir_.path() / target), ABC_SLOT);
        EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "STARMAP2.BIN"));
    }
}

TEST(HostileStarMap, AStarMapThatIsNoRegularFileIsRefusedAtOnce) {
    TempDir work;
    ASSERT_EQ(::mkfifo((work / "fifo").c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo((work / "STARMAP.BIN").c_str(), 0600), 0); }},
        {"a link to a FIFO", [&] { std::filesystem::create_symlink("fifo", work / "STARMAP.BIN"); }},
        {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", work / "STARMAP.BIN"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(work / "STARMAP.BIN");
        c.make();
        const childproc::Result r = childproc::Run(Program(BOX_A, work.path()), std::chrono::seconds(20));
        ASSERT_FALSE(r.timedOut) << "the run blocked on the star map";
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, Opening() + "STARMAP.BIN NOT AVAILABLE\n");
        EXPECT_EQ(r.err, "starsift: STARMAP.BIN is not a regular file\n");
        EXPECT_FALSE(std::filesystem::exists(work / "STARMAP2.BIN"));
        EXPECT_FALSE(std::filesystem::exists(work / "STARMAP.TXT"));
    }
}

}  // namespace
