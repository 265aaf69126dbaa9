// build/starsift with arguments that are not plain numbers, and in data folders
// that will not serve: arguments are read as the run reads them (atol with
// wrap-around, ranges from their low 16 bits, raised to 10), so odd ones give
// exactly the run of their plain equivalents; bad host options and files that
// cannot be had give their message and a non-zero status and change no file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>

#include "starsift/tests/scan_fixture.h"
#include "testsupport/child_process.h"

namespace {

using namespace scan_fixture;
using Args = std::vector<std::string>;
using filetree::ReadTree;
using filetree::Tree;

// The program, with read-only files read-only even for root.
childproc::Options Starsift(const Args& args, const std::filesystem::path& folder) {
    childproc::Options options = Program(args, folder);
    // Root would otherwise pass over the modes 0 and 0444 that the last test sets, and those cases
    // would run to the end instead of failing.
    options.obeyFilePermissions = true;
    return options;
}

// The one star map of these tests. Where a run must change nothing, the folder is compared with
// these same bytes afterwards.
const Bytes MAP = StarMap({ABC_RECORD, DENEB_RECORD, NOWHERE_RECORD});

// Each case runs the program twice, in two folders that start alike, once with the odd arguments
// and once with plain ones. No expected output is spelled out: the plain run supplies it.
TEST(StarsiftArguments, OddArgumentsRunAsTheirPlainEquivalents) {
    struct Case {
        const char* label;
        Args odd, plain;
    };
    // The first three arguments are the centre, the next three the ranges, the rest the filter. In
    // the wrapping case 4294967296 is 2^32 and gives 0, 4294967306 is 2^32 + 10 and gives 10, and
    // -4294967286 is -2^32 + 10 and gives 10. For the low 16 bits, 65547 is 65536 + 11 and gives
    // 11, while -65524 is -65536 + 12 and gives 12. The filter words differ from their equivalents
    // only in letter case, and %s%n has to pass through as ordinary text.
    const Case cases[] = {
        {"no digits, signs alone, trailing letters",
         {"north", "-", "+", "10x", "0010", "-3"},
         {"0", "0", "0", "10", "10", "10"}},
        {"beyond 32 bits wraps",
         {"4294967296", "-4294967296", "  8589934592", "4294967306", "18446744073709551626", "-4294967286"},
         {"0", "0", "0", "10", "10", "10"}},
        {"negative ranges are raised to 10",
         {"-100000", "200000", "-300000", "-5", "-32768", "0"},
         {"-100000", "200000", "-300000", "10", "10", "10"}},
        {"ranges keep their low 16 bits",
         {"100000", "200000", "300000", "65546", "65547", "-65524"},
         {"100000", "200000", "300000", "10", "11", "12"}},
        {"a filter of many and odd words",
         {"0", "0", "0", "10", "10", "10", "a", "", "%s%n", std::string(300, 'B')},
         {"0", "0", "0", "10", "10", "10", "A", "", "%s%n", std::string(300, 'b')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir odd, plain;
        WriteFile(odd / "STARMAP.BIN", MAP);
        WriteFile(plain / "STARMAP.BIN", MAP);
        const childproc::Result odd_run = childproc::Run(Starsift(c.odd, odd.path()));
        const childproc::Result plain_run = childproc::Run(Starsift(c.plain, plain.path()));
        // Checked by itself, since two runs that failed in the same way would also agree with each
        // other.
        EXPECT_EQ(plain_run.status, 0);
        EXPECT_EQ(odd_run.status, 0);
        EXPECT_EQ(odd_run.out, plain_run.out);
        EXPECT_EQ(odd_run.err, "");
        // Covers the result files as well as the map, so a difference that never shows on the
        // console is still caught.
        EXPECT_EQ(ReadTree(odd.path()), ReadTree(plain.path()));
    }
}

TEST(StarsiftArguments, BadHostOptionsAreRefusedBeforeAnyFile) {
    struct Case {
        Args args;
        std::string reason;
    };
    // The thread count is tried just below its lowest value, with a sign, as a word, and with
    // twenty digits, which no 64-bit integer holds. The second case puts the option after
    // positional arguments, where it must still be read as an option.
    const Case cases[] = {
        {{"--data-dir"}, "--data-dir needs a value"},
        {{"0", "0", "0", "--threads"}, "--threads needs a value"},
        {{"--threads", "x"}, "--threads needs a whole number from 1 to 4096"},
        {{"--threads", "0"}, "--threads needs a whole number from 1 to 4096"},
        {{"--threads", "-1"}, "--threads needs a whole number from 1 to 4096"},
        {{"--threads", "99999999999999999999"}, "--threads needs a whole number from 1 to 4096"},
        {{"--verbose"}, "unknown option --verbose"},
        // An option's text reaches the terminal with its control bytes shown, not acted on.
        {{"--\x1b]0;owned\x07"}, "unknown option --\\x1B]0;owned\\x07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        TempDir work;
        WriteFile(work / "STARMAP.BIN", MAP);
        const childproc::Result r = childproc::Run(Starsift(c.args, work.path()));
        // Status 2 sets a bad command line apart from files that cannot be had, which end with 1.
        EXPECT_EQ(r.status, 2);
        // A run that had started would have printed its opening text here, so empty output shows
        // that the refusal came first.
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with("starsift: " + c.reason + "\nusage: starsift ")) << r.err;
        // The map alone is left: neither result file was created.
        EXPECT_EQ(ReadTree(work.path()), (Tree{{"STARMAP.BIN", MAP}}));
    }
}

// --help and --version answer at once, wherever they stand before "--": no key is
// waited for and no file is touched.
TEST(StarsiftArguments, HelpAndVersionGoToStandardOutput) {
    struct Case {
        Args args;
        std::string start;  // how standard output begins
    };
    // In the second case --help wins although a bad --threads value follows it. In the last,
    // --version answers although the folder maps does not exist.
    const Case cases[] = {
        {{"--help"}, "usage: starsift [--data-dir DIR] [--threads N] [--plan] [x_origin"},
        {{"0", "0", "0", "--help", "--threads", "x"}, "usage: starsift "},
        {{"--version"}, "starsift "},
        {{"--data-dir", "maps", "--version"}, "starsift "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        TempDir work;
        WriteFile(work / "STARMAP.BIN", MAP);
        childproc::Options options = Starsift(c.args, work.path());
        // Standard input is empty, so there is no key to be had if the program should ask for one.
        options.input = "";
        const childproc::Result r = childproc::Run(options);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(r.out.starts_with(c.start)) << r.out;
        EXPECT_EQ(ReadTree(work.path()), (Tree{{"STARMAP.BIN", MAP}}));
    }
    // This folder has no star map, so the answers below cannot depend on one.
    TempDir work;
    const childproc::Result help = childproc::Run(Starsift({"--help"}, work.path()));
    EXPECT_NE(help.out.find("--data-dir DIR"), std::string::npos);
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    const childproc::Result version = childproc::Run(Starsift({"--version"}, work.path()));
    // The loop checks only how the output begins; regex_match must cover all of it, so nothing may
    // stand before or after the one line with three dotted numbers.
    EXPECT_TRUE(std::regex_match(version.out, std::regex("starsift [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
    // After "--" it is a positional argument like any other.
    const childproc::Result positional = childproc::Run(Starsift({"--", "--help"}, work.path()));
    // Both the usage line and the version line contain this text, so its absence shows that --help
    // was not taken as an option.
    EXPECT_EQ(positional.out.find("starsift "), std::string::npos);
}

TEST(StarsiftEnvironment, FilesThatCannotBeHadGiveTheirTextAndChangeNothing) {
    // A complete earlier result for the read-only cases, so that there is content a run could
    // spoil.
    const Tree results = {{"data/STARMAP.BIN", MAP}, {"data/STARMAP2.BIN", ABC_SLOT}, {"data/STARMAP.TXT", ABC_LINE}};
    struct Case {
        const char* label;
        // A path ending in a slash stands for a folder, which is how a folder gets the name of a
        // data file.
        Tree before;                                        // in the current folder
        std::vector<std::pair<std::string, mode_t>> modes;  // permissions set before the run
        std::string text;
        std::string err = "";  // on standard error: why, where the texts do not say
        // A relative target is resolved from the link's own folder: ../notes.txt in data leads to
        // notes.txt beside data.
        std::vector<std::pair<std::string, std::string>> links = {};  // link, where it leads
    };
    // The cases follow the order in which the run opens its files: map, STARMAP2.BIN, STARMAP.TXT.
    // When STARMAP.TXT fails and STARMAP2.BIN was not there before, the run has already created it
    // and must remove it again, or the final comparison fails. Standard error stays empty in the
    // first four cases, where the console text is the whole message.
    const Case cases[] = {
        {"no data folder", {}, {}, "STARMAP.BIN NOT AVAILABLE\n"},
        {"a file where the data folder should be", {{"data", "NOT A FOLDER"}}, {}, "STARMAP.BIN NOT AVAILABLE\n"},
        {"a data folder that cannot be entered",
         {{"data/STARMAP.BIN", MAP}},
         {{"data", 0}},
         "STARMAP.BIN NOT AVAILABLE\n"},
        {"a star map that cannot be read",
         {{"data/STARMAP.BIN", MAP}},
         {{"data/STARMAP.BIN", 0}},
         "STARMAP.BIN NOT AVAILABLE\n"},
        {"a folder named STARMAP.BIN",
         {{"data/STARMAP.BIN/", ""}},
         {},
         "STARMAP.BIN NOT AVAILABLE\n",
         "starsift: STARMAP.BIN is not a regular file\n"},
        {"a folder named STARMAP2.BIN",
         {{"data/STARMAP.BIN", MAP}, {"data/STARMAP2.BIN/", ""}},
         {},
         "CANNOT CREATE STARMAP2.BIN\n",
         "starsift: STARMAP2.BIN is not a regular file\n"},
        {"a folder named STARMAP.TXT",
         {{"data/STARMAP.BIN", MAP}, {"data/STARMAP.TXT/", ""}},
         {},
         "CANNOT CREATE STARMAP.TXT\n",
         "starsift: STARMAP.TXT is not a regular file\n"},
        {"a read-only STARMAP2.BIN",
         results,
         {{"data/STARMAP2.BIN", 0444}},
         "CANNOT CREATE STARMAP2.BIN\n",
         "starsift: STARMAP2.BIN is read-only\n"},
        {"a read-only STARMAP.TXT",
         results,
         {{"data/STARMAP.TXT", 0444}},
         "CANNOT CREATE STARMAP.TXT\n",
         "starsift: STARMAP.TXT is read-only\n"},
        // A result file that is a link to a file outside the data folder would have
        // the run overwrite that file; one that leads nowhere cannot be created.
        {"STARMAP2.BIN a link to a file outside the data folder",
         {{"data/STARMAP.BIN", MAP}, {"notes.txt", "my notes"}},
         {},
         "CANNOT CREATE STARMAP2.BIN\n",
         "starsift: STARMAP2.BIN is a link to a file outside the data folder (../notes.txt); it is not written\n",
         {{"data/STARMAP2.BIN", "../notes.txt"}}},
        {"STARMAP.TXT a link to a file outside the data folder",
         {{"data/STARMAP.BIN", MAP}, {"elsewhere/notes.txt", "my notes"}},
         {},
         "CANNOT CREATE STARMAP.TXT\n",
         "starsift: STARMAP.TXT is a link to a file outside the data folder (../elsewhere/notes.txt); it is not "
         "written\n",
         {{"data/STARMAP.TXT", "../elsewhere/notes.txt"}}},
        {"STARMAP2.BIN a link to nothing",
         {{"data/STARMAP.BIN", MAP}},
         {},
         "CANNOT CREATE STARMAP2.BIN\n",
         "starsift: STARMAP2.BIN is a link to a file that does not exist (gone.bin); it is not written\n",
         {{"data/STARMAP2.BIN", "gone.bin"}}},
        {"a link's name shown safe on a terminal",
         {{"data/STARMAP.BIN", MAP}},
         {},
         "CANNOT CREATE STARMAP.TXT\n",
         "starsift: STARMAP.TXT is a link to a file that does not exist (\\x1B[2Jgone\\x07); it is not written\n",
         {{"data/STARMAP.TXT", "\x1b[2Jgone\a"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir work;
        filetree::WriteTree(work.path(), c.before);
        // Links come after the tree because the folder that holds them must exist first.
        for (const auto& [link, target] : c.links) std::filesystem::create_symlink(target, work.path() / link);
        // Read before the modes are set, since a file or folder with mode 0 could not be read by
        // the test itself.
        const Tree before = ReadTree(work.path());
        // If a mode were not set, the run could succeed for want of an obstacle, so the test stops
        // here.
        for (const auto& [path, mode] : c.modes) ASSERT_EQ(::chmod((work.path() / path).c_str(), mode), 0);
        const childproc::Result r = childproc::Run(Starsift(With(BOX_A, {"--data-dir", "data"}), work.path()));
        EXPECT_EQ(r.status, 1);
        // Unlike a bad option, a file that cannot be had is found only after the opening text has
        // been printed.
        EXPECT_EQ(r.out, Opening() + c.text);
        EXPECT_EQ(r.err, c.err);
        // Access is given back before the tree is read again. The same mode serves files and
        // folders, and a folder needs its execute bit to be entered.
        for (const auto& [path, mode] : c.modes) ::chmod((work.path() / path).c_str(), 0755);
        // Also covers the files the links lead to, such as notes.txt, which must keep their text.
        EXPECT_EQ(ReadTree(work.path()), before);
    }
}

}  // namespace
