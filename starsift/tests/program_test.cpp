// build/starsift as a process: exact standard output and exit status, where it
// looks for its files, the key from standard input, and result files the host
// refuses (a file-size limit, folders and files that are read-only even for root).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "starsift/tests/scan_fixture.h"
#include "testsupport/child_process.h"

namespace {

using namespace scan_fixture;
using Args = std::vector<std::string>;
using filetree::ReadTree;
using filetree::Tree;

// The cases share folders and run in order, so later ones see what earlier ones wrote. The second
// maps Deneb Far in flag, where the fourth finds it already mapped; the first maps ABC in the
// current folder, where the fifth finds it again. Reordering them changes the expected text.
TEST(Program, FindsItsFilesByOptionEnvironmentOrCurrentFolder) {
    TempDir work;
    std::filesystem::create_directories(work / "flag");
    std::filesystem::create_directories(work / "env");
    WriteFile(work / "STARMAP.BIN", StarMap({ABC_RECORD}));
    WriteFile(work.path() / "flag" / "STARMAP.BIN", StarMap({DENEB_RECORD}));
    WriteFile(work.path() / "env" / "STARMAP.BIN", StarMap({ABC_RECORD, DENEB_RECORD}));
    struct Case {
        const char* what;
        Args args;
        std::optional<std::string> env;
        std::string found;
    };
    // clang-format off
    const Case cases[] = {
        {"current folder", BOX_A, std::nullopt, "ABC (IN RANGE)\n" + Counts(1, 0, 0, 0)},
        {"--data-dir", With(BOX_A, {"--data-dir", "flag"}), std::nullopt, "Deneb Far (IN RANGE)\n" + Counts(1, 0, 0, 0)},
        {"QUORIN_DATA_DIR", BOX_A, "env", "ABC (IN RANGE)\nDeneb Far (IN RANGE)\n" + Counts(2, 0, 0, 0)},
        {"--data-dir before QUORIN_DATA_DIR, anywhere on the line", Args{"0", "0", "--data-dir", "flag", "0", "10", "10", "10"},
         "env", "Deneb Far (ALREADY MAPPED)\n" + Counts(0, 0, 1, 0)},
        {"empty QUORIN_DATA_DIR", BOX_A, "", "ABC (ALREADY MAPPED)\n" + Counts(0, 0, 1, 0)},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        childproc::Options options = Program(c.args, work.path());
        // Replaces the setting made by Program(). With nullopt the variable is removed, so a value
        // in the tester's own shell cannot redirect the run.
        options.environment = {{"QUORIN_DATA_DIR", c.env}};
        const childproc::Result r = childproc::Run(options);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, Opening() + c.found);
        EXPECT_EQ(r.err, "");
    }
    // Each folder holds results for the stars of its own map alone; a run that wrote into the
    // wrong folder would show up as a missing or an extra slot.
    EXPECT_EQ(ReadFile(work / "STARMAP2.BIN"), ABC_SLOT);
    EXPECT_EQ(ReadFile(work.path() / "flag" / "STARMAP.TXT"), DENEB_LINE);
    EXPECT_EQ(ReadFile(work.path() / "env" / "STARMAP2.BIN"), ABC_SLOT + DENEB_SLOT);
}

TEST(Program, EndOfInputStartsTheRunToo) {
    TempDir work;
    WriteFile(work / "STARMAP.BIN", StarMap({ABC_RECORD}));
    childproc::Options options = Program(With(BOX_A, {"--data-dir", work.str()}), work.path());
    // Takes the place of the key that Program() sends, so the read at the prompt meets the end of
    // input at once.
    options.input = "";
    const childproc::Result r = childproc::Run(options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, Opening() + "ABC (IN RANGE)\n" + Counts(1, 0, 0, 0));
}

TEST(Program, FailuresGiveTheirTextAndStatusOne) {
    TempDir work;
    // The missing star map is reported after the key, so the opening still comes first, but before
    // any result file is created, so the folder stays empty.
    const childproc::Result missing = childproc::Run(Program(BOX_A, work.path()));
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, Opening() + "STARMAP.BIN NOT AVAILABLE\n");
    EXPECT_EQ(ReadTree(work.path()), Tree{});

    // A bad option value ends with status 2, not 1, and is caught before the usage text: standard
    // output stays empty and the message goes to standard error.
    const childproc::Result bad_option = childproc::Run(Program(With(BOX_A, {"--threads", "none"}), work.path()));
    EXPECT_EQ(bad_option.status, 2);
    EXPECT_EQ(bad_option.out, "");
    EXPECT_NE(bad_option.err, "");
}

TEST(Program, WriteBeyondAFileSizeLimitEndsTheRun) {
    TempDir work;
    WriteFile(work / "STARMAP.BIN", StarMap({ABC_RECORD, DENEB_RECORD}));
    // 100 bytes take the first line and the first slot; the second line, written
    // before its slot, is cut short and cut back to its start. That is the
    // placeholder line the second star gets before the search; the stars up to it
    // are still searched and shown, and the first is written in place.
    childproc::Options options = Program(BOX_A, work.path());
    // The limit applies to each file by itself. A line has 62 bytes, so STARMAP.TXT has room for
    // one, while two would need 124.
    options.fileSizeLimit = 100;
    const childproc::Result r = childproc::Run(options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, Opening() + "ABC (IN RANGE)\nDeneb Far (IN RANGE)\nCANNOT WRITE STARMAP.TXT\n");
    // One slot and one line: the two files stay in step, so the next run, without the limit, can
    // keep ABC and append Deneb Far.
    EXPECT_EQ(ReadFile(work / "STARMAP2.BIN"), ABC_SLOT);
    EXPECT_EQ(ReadFile(work / "STARMAP.TXT"), ABC_LINE);

    const childproc::Result again = childproc::Run(Program(BOX_A, work.path()));
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, Opening() + "ABC (ALREADY MAPPED)\nDeneb Far (IN RANGE)\n" + Counts(1, 0, 1, 0));
    EXPECT_EQ(ReadFile(work / "STARMAP2.BIN"), ABC_SLOT + DENEB_SLOT);
    EXPECT_EQ(ReadFile(work / "STARMAP.TXT"), ABC_LINE + DENEB_LINE);
}

TEST(Program, ReadOnlyPlacesAreNeverEmptiedOrReplaced) {
    TempDir work;
    const Bytes map = StarMap({ABC_RECORD});
    {
        SCOPED_TRACE("a read-only folder");
        std::filesystem::create_directories(work / "ro");
        WriteFile(work.path() / "ro" / "STARMAP.BIN", map);
        // Mode 0555 lets the star map be read but no file be created beside it;
        // obeyFilePermissions below makes that hold for root too.
        ASSERT_EQ(chmod((work.path() / "ro").c_str(), 0555), 0);
        childproc::Options options = Program(With(BOX_A, {"--data-dir", "ro"}), work.path());
        options.obeyFilePermissions = true;
        const childproc::Result r = childproc::Run(options);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, Opening() + "CANNOT CREATE STARMAP2.BIN\n");
        EXPECT_EQ(ReadTree(work.path() / "ro"), (Tree{{"STARMAP.BIN", map}}));
        // Deleting the files in a folder needs write permission on it, so the scratch folder could
        // not be cleared with the mode left at 0555.
        chmod((work.path() / "ro").c_str(), 0755);
    }
    {
        SCOPED_TRACE("a read-only STARMAP.TXT: the new STARMAP2.BIN is removed again");
        std::filesystem::create_directories(work / "rotext");
        WriteFile(work.path() / "rotext" / "STARMAP.BIN", map);
        WriteFile(work.path() / "rotext" / "STARMAP.TXT", "keep me");
        // Only the text file is read-only. The folder stays writable, so STARMAP2.BIN can be
        // created first and the failure comes at the second file.
        ASSERT_EQ(chmod((work.path() / "rotext" / "STARMAP.TXT").c_str(), 0444), 0);
        childproc::Options options = Program(With(BOX_A, {"--data-dir", "rotext"}), work.path());
        options.obeyFilePermissions = true;
        const childproc::Result r = childproc::Run(options);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, Opening() + "CANNOT CREATE STARMAP.TXT\n");
        // The comparison covers the whole folder: the old text is intact, and no STARMAP2.BIN is
        // left without its text file.
        EXPECT_EQ(ReadTree(work.path() / "rotext"), (Tree{{"STARMAP.BIN", map}, {"STARMAP.TXT", "keep me"}}));
    }
}

}  // namespace
