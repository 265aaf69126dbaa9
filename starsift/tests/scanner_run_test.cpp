// Whole runs in process over small star maps in a scratch folder: console text
// and both result files compared byte for byte.
#include "starsift/run/scanner_run.h"

#include <gtest/gtest.h>

#include <cmath>

#include "starsift/tests/scan_fixture.h"
#include "tools/starmap_synth.h"

using starsift::HostFileServices;
using starsift::RunScanner;
using starsift::ScannerIo;
using starsift::SearchResult;
using starsift::StarPosition;
using starsift::StarSearch;

namespace {

using namespace scan_fixture;
using Args = std::vector<std::string>;

class ScannerRunTest : public DataFolderTest {
protected:
    // A run that must end with the counts; its console after the opening.
    std::string RunOk(const Args& args) {
        // With no file services or search passed, RunIn uses the host's files and the default
        // engine.
        const RunOutput r = RunIn(dir_, args);
        EXPECT_EQ(r.status, 0);
        // AfterOpening also checks that the run waited for exactly one key and began with the
        // usage text, so the tests compare only what follows.
        return AfterOpening(r);
    }
};

// The steps share one folder and nothing is reset between them: each run starts from the files the
// step before it left, so their order matters.
TEST_F(ScannerRunTest, RepeatedRunsPickUpEarlierResults) {
    // Outpost has the identifier of ABC but kind 'P', so it gets no console line, count, slot or
    // text line. Five records therefore give four slots.
    SetMap(StarMap({ABC_RECORD, Record(ABC_ID, "Outpost", 'P'), DENEB_RECORD, VEKEL_RECORD, NOWHERE_RECORD}));
    struct Step {
        const char* what;
        Args args;
        std::string console;
        Bytes mapped, text;
    };
    // A star not found leaves a zero slot and a line with its name alone. When a later run meets
    // such a slot it prints REPRISE, searches again and counts the new outcome: in the third step
    // Vekel Prime adds one to IN RANGE, while ABC and Deneb Far make up the two ALREADY MAPPED.
    const Step steps[] = {
        {"first run", BOX_A,
         "ABC (IN RANGE)\nDeneb Far (IN RANGE)\nVekel Prime (OUT OF RANGE)\nNowhere (OUT OF RANGE)\n" +
             Counts(2, 2, 0, 0),
         ABC_SLOT + DENEB_SLOT + ZeroSlot() + ZeroSlot(),
         ABC_LINE + DENEB_LINE + Line("Vekel Prime") + Line("Nowhere")},
        {"same run again changes nothing", BOX_A,
         "ABC (ALREADY MAPPED)\nDeneb Far (ALREADY MAPPED)\nVekel Prime (REPRISE) (OUT OF RANGE)\n"
         "Nowhere (REPRISE) (OUT OF RANGE)\n" +
             Counts(0, 2, 2, 0),
         ABC_SLOT + DENEB_SLOT + ZeroSlot() + ZeroSlot(),
         ABC_LINE + DENEB_LINE + Line("Vekel Prime") + Line("Nowhere")},
        {"another box replaces a placeholder in place", BOX_B,
         "ABC (ALREADY MAPPED)\nDeneb Far (ALREADY MAPPED)\nVekel Prime (REPRISE) (IN RANGE)\n"
         "Nowhere (REPRISE) (OUT OF RANGE)\n" +
             Counts(1, 1, 2, 0),
         ABC_SLOT + DENEB_SLOT + VEKEL_SLOT + ZeroSlot(), ABC_LINE + DENEB_LINE + VEKEL_LINE + Line("Nowhere")},
        {"and that result stays", BOX_A,
         "ABC (ALREADY MAPPED)\nDeneb Far (ALREADY MAPPED)\nVekel Prime (ALREADY MAPPED)\n"
         "Nowhere (REPRISE) (OUT OF RANGE)\n" +
             Counts(0, 1, 3, 0),
         ABC_SLOT + DENEB_SLOT + VEKEL_SLOT + ZeroSlot(), ABC_LINE + DENEB_LINE + VEKEL_LINE + Line("Nowhere")},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(RunOk(step.args), step.console);
        EXPECT_EQ(Mapped(), step.mapped);
        EXPECT_EQ(Text(), step.text);
    }
}

// The defaults are typed as the usage text shows them, with a positive y of 4352112, yet they find
// Vekel Prime, whose sector has y -4400000: the run negates the y argument.
TEST_F(ScannerRunTest, NoArgumentsAreTheDefaultsLine) {
    const Bytes map = StarMap({VEKEL_RECORD, NOWHERE_RECORD});
    const std::string console = "Vekel Prime (IN RANGE)\nNowhere (OUT OF RANGE)\n" + Counts(1, 1, 0, 0);
    for (const Args& args : {Args{}, Args{"3797120", "4352112", "-925018", "100", "100", "100"}}) {
        SetMap(map);
        // Empties both files before each argument list. Otherwise the second pass would find Vekel
        // Prime in its slot and print ALREADY MAPPED instead of IN RANGE.
        SetResults("", "");
        EXPECT_EQ(RunOk(args), console);
        EXPECT_EQ(Mapped(), VEKEL_SLOT + ZeroSlot());
        EXPECT_EQ(Text(), VEKEL_LINE + Line("Nowhere"));
    }
}

// The map opens with a 4-byte data_end, an offset from the start of the file, and 32-byte records
// follow from offset 4. A record is read when it begins before data_end and is there in full.
TEST_F(ScannerRunTest, RecordsEndAtDataEndOrAtAShortRecord) {
    struct Case {
        const char* what;
        Bytes map;
        std::string console;
        Bytes mapped, text;
    };
    const std::string none = Counts(0, 0, 0, 0);
    // Worked offsets: records begin at 4, 36 and 68. A data_end of 36 admits only the first; 37
    // admits the second too, since it begins at 36, but not the third. With 100000 the file's own
    // end decides, and a second record of 31 bytes is dropped.
    const Case cases[] = {
        {"data_end 4: nothing is read", Le32(4) + ABC_RECORD + DENEB_RECORD, none, "", ""},
        {"records beyond data_end are not read", Le32(4 + 32) + ABC_RECORD + DENEB_RECORD,
         "ABC (IN RANGE)\n" + Counts(1, 0, 0, 0), ABC_SLOT, ABC_LINE},
        {"data_end inside a record does not cut it", Le32(4 + 32 + 1) + ABC_RECORD + DENEB_RECORD + VEKEL_RECORD,
         "ABC (IN RANGE)\nDeneb Far (IN RANGE)\n" + Counts(2, 0, 0, 0), ABC_SLOT + DENEB_SLOT, ABC_LINE + DENEB_LINE},
        {"data_end past the file: a short last record ends the map",
         Le32(100000) + ABC_RECORD + DENEB_RECORD.substr(0, 31), "ABC (IN RANGE)\n" + Counts(1, 0, 0, 0), ABC_SLOT,
         ABC_LINE},
        {"negative data_end", Le32(-1) + ABC_RECORD, none, "", ""},
        {"data_end 0", Le32(0) + ABC_RECORD, none, "", ""},
        {"a file shorter than 4 bytes", Bytes("\x40\0", 2), none, "", ""},
        {"an empty file", "", none, "", ""},
        {"no star records",
         StarMap({Record(ABC_ID, "Base", 'B'), Record(ABC_ID, "Moon", 'M'), Record(ABC_ID, "Nothing", '\0')}), none, "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case must start without results, or ABC would be found in the slot of the case
        // before and be reported as ALREADY MAPPED.
        RemoveResults();
        SetMap(c.map);
        EXPECT_EQ(RunOk(BOX_A), c.console);
        EXPECT_EQ(Mapped(), c.mapped);
        EXPECT_EQ(Text(), c.text);
    }
}

// With no star read, the run does not trim the files to zero slots: the 20 stray bytes after the
// slot and the partial line survive.
TEST_F(ScannerRunTest, DataEndFourLeavesExistingResultsAlone) {
    SetMap(Le32(4) + VEKEL_RECORD);
    const Bytes mapped = ABC_SLOT + Bytes(20, 'x');
    const Bytes text = ABC_LINE + "partial";
    SetResults(mapped, text);
    EXPECT_EQ(RunOk(BOX_A), Counts(0, 0, 0, 0));
    EXPECT_EQ(Mapped(), mapped);
    EXPECT_EQ(Text(), text);
}

TEST_F(ScannerRunTest, OnlyStarRecordsOwnSlots) {
    // The third star owns slot 2 however many other records stand before it.
    SetMap(StarMap({Record(ABC_ID, "Gate", 'G'), ABC_RECORD, Record(ABC_ID, "Moon", 'M'), NOWHERE_RECORD,
                    Record(ABC_ID, "nokind", '\0'), Record(ABC_ID, "s", 's'), VEKEL_RECORD}));
    // Vekel Prime is the seventh record but the third star, so its slot begins at 2 * 44 = 88.
    // BOX_A does not contain it, so ALREADY MAPPED can only come from looking in that slot.
    SetResults(ABC_SLOT + ZeroSlot() + VEKEL_SLOT, ABC_LINE + Line("Nowhere") + VEKEL_LINE);
    EXPECT_EQ(RunOk(BOX_A), "ABC (ALREADY MAPPED)\nNowhere (REPRISE) (OUT OF RANGE)\nVekel Prime (ALREADY MAPPED)\n" +
                                Counts(0, 1, 2, 0));
    EXPECT_EQ(Mapped(), ABC_SLOT + ZeroSlot() + VEKEL_SLOT);
    EXPECT_EQ(Text(), ABC_LINE + Line("Nowhere") + VEKEL_LINE);
}

// A slot counts as a star's result only if it holds that star's name; its position in the file is
// not enough.
TEST_F(ScannerRunTest, SlotOfAnotherStarIsSearchedAgain) {
    // The star map changed order since the results were made.
    SetMap(StarMap({DENEB_RECORD, ABC_RECORD, VEKEL_RECORD}));
    // Slots 0 and 1 are whole but hold each other's stars, so both are searched again and
    // overwritten, while slot 2 still matches.
    SetResults(ABC_SLOT + DENEB_SLOT + VEKEL_SLOT, ABC_LINE + DENEB_LINE + VEKEL_LINE);
    EXPECT_EQ(RunOk(BOX_A), "Deneb Far (REPRISE) (IN RANGE)\nABC (REPRISE) (IN RANGE)\nVekel Prime (ALREADY MAPPED)\n" +
                                Counts(2, 0, 1, 0));
    EXPECT_EQ(Mapped(), DENEB_SLOT + ABC_SLOT + VEKEL_SLOT);
    EXPECT_EQ(Text(), DENEB_LINE + ABC_LINE + VEKEL_LINE);

    // Not found, another star's slot and line stay as they are; the slot and line
    // past the shorter map's last star are cut off.
    SetMap(StarMap({NOWHERE_RECORD, VEKEL_RECORD}));
    EXPECT_EQ(RunOk(BOX_A),
              "Nowhere (REPRISE) (OUT OF RANGE)\nVekel Prime (REPRISE) (OUT OF RANGE)\n" + Counts(0, 2, 0, 0));
    // Two stars remain, so the files end at 2 * 44 = 88 and 2 * 62 = 124 bytes.
    EXPECT_EQ(Mapped(), DENEB_SLOT + ABC_SLOT);
    EXPECT_EQ(Text(), DENEB_LINE + ABC_LINE);
}

TEST_F(ScannerRunTest, NamesWithoutNulAndWithPercent) {
    // All 24 name bytes are filled, so reading the name must stop at the field's end rather than
    // at a NUL. The S also serves as the kind byte that makes this record a star.
    const std::string long_name = "NameWithoutAnyNulByteSXY";  // 24 bytes, S at byte 21
    // Names with percent signs must reach the console and the text file as plain data, never as a
    // format string.
    SetMap(StarMap({Le64(ABC_ID) + long_name, Record(DENEB_ID, "100% %s%d"), Record(NOWHERE_ID, "%n%n%n")}));
    EXPECT_EQ(RunOk(BOX_A),
              long_name + " (IN RANGE)\n100% %s%d (IN RANGE)\n%n%n%n (OUT OF RANGE)\n" + Counts(2, 1, 0, 0));
    // The first slot is spelled out byte by byte: three 4-byte coordinates, eight zero bytes and
    // the 24 name bytes, 44 in all.
    EXPECT_EQ(Mapped(), Le32(-50000) + Le32(-50000) + Le32(-50000) + Le32(0) + Bytes(4, '\0') + long_name +
                            Slot(56784, -247947, 332520, "100% %s%d") + ZeroSlot());
    EXPECT_EQ(Text(),
              Line(long_name + ",-50000,-50000,-50000") + Line("100% %s%d,56784,-247947,332520") + Line("%n%n%n"));
    // And the long name is found in its slot again.
    EXPECT_EQ(RunOk(BOX_A), long_name +
                                " (ALREADY MAPPED)\n100% %s%d (ALREADY MAPPED)\n%n%n%n (REPRISE) (OUT OF RANGE)\n" +
                                Counts(0, 1, 2, 0));
}

TEST_F(ScannerRunTest, FilterPassesOverOtherNamesButKeepsTheirSlots) {
    SetMap(StarMap({ABC_RECORD, Record(DENEB_ID, "fenra"), Record(NOWHERE_ID, "Fenris"), Record(VEKEL_ID, "Alcor")}));
    // The filter ignores case, so "F" accepts "fenra". ABC and Alcor print nothing and count as
    // IGNORED, but still get a placeholder slot and line, which keeps the stars after them at
    // their own offsets.
    EXPECT_EQ(RunOk(With(BOX_A, {"F"})), "fenra (IN RANGE)\nFenris (OUT OF RANGE)\n" + Counts(1, 1, 0, 2));
    EXPECT_EQ(Mapped(), ZeroSlot() + Slot(56784, -247947, 332520, "fenra") + ZeroSlot() + ZeroSlot());
    EXPECT_EQ(Text(), Line("ABC") + Line("fenra,56784,-247947,332520") + Line("Fenris") + Line("Alcor"));

    // Without the filter the stars passed over are searched in their own slots.
    EXPECT_EQ(RunOk(BOX_A),
              "ABC (REPRISE) (IN RANGE)\nfenra (ALREADY MAPPED)\nFenris (REPRISE) (OUT OF RANGE)\n"
              "Alcor (REPRISE) (OUT OF RANGE)\n" +
                  Counts(1, 2, 1, 0));
    EXPECT_EQ(Mapped(), ABC_SLOT + Slot(56784, -247947, 332520, "fenra") + ZeroSlot() + ZeroSlot());
    EXPECT_EQ(Text(), ABC_LINE + Line("fenra,56784,-247947,332520") + Line("Fenris") + Line("Alcor"));

    // A filter of many words, and one longer than every name.
    EXPECT_EQ(RunOk(With(BOX_A, {"FEN", "RA"})), Counts(0, 0, 0, 4));
    EXPECT_EQ(RunOk(With(BOX_A, {"fenra", "and", "a", "lot", "more", std::string(400, 'x')})), Counts(0, 0, 0, 4));
    EXPECT_EQ(RunOk(With(BOX_A, {"ABC"})), "ABC (ALREADY MAPPED)\n" + Counts(0, 0, 1, 3));
    // A star passed over by the filter keeps a result it already has: fenra's slot is unchanged
    // after three runs that ignored it.
    EXPECT_EQ(Mapped(), ABC_SLOT + Slot(56784, -247947, 332520, "fenra") + ZeroSlot() + ZeroSlot());
}

// The filter must match from the start of the name, blank included. "Vekel" is shorter than "vekel
// PRIME" and is ignored; "vekel primeval" passes the filter, but its sector lies outside BOX_B.
TEST_F(ScannerRunTest, MultiWordFilterMatchesNamesWithBlanks) {
    SetMap(StarMap({VEKEL_RECORD, Record(DENEB_ID, "Vekel"), Record(ABC_ID, "vekel primeval")}));
    EXPECT_EQ(RunOk(With(BOX_B, {"vekel", "PRIME"})),
              "Vekel Prime (IN RANGE)\nvekel primeval (OUT OF RANGE)\n" + Counts(1, 1, 0, 1));
}

TEST_F(ScannerRunTest, UsageTextComesBeforeTheKeyAndTheLineBreakAfterIt) {
    SetMap(StarMap({}));
    HostFileServices files;
    std::ostringstream console;
    std::string seen_at_key;
    // The key handler copies the console at the moment the run waits, which shows what was printed
    // before the key; the final text alone could not tell that order.
    ScannerIo io{files, console, [&] { seen_at_key = console.str(); }, {}};
    EXPECT_EQ(RunScanner({}, dir_.str(), io), 0);
    EXPECT_EQ(seen_at_key, USAGE_TEXT);
    EXPECT_EQ(console.str(), Opening() + Counts(0, 0, 0, 0));
    // An empty star map still leaves both result files, empty.
    EXPECT_EQ(Mapped(), "");
    EXPECT_TRUE(Exists("STARMAP.TXT"));
}

// The star map is checked before any result file is created, so a failed start leaves the folder
// empty.
TEST_F(ScannerRunTest, MissingStarMapCreatesNothing) {
    const RunOutput r = RunIn(dir_, BOX_A);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, Opening() + "STARMAP.BIN NOT AVAILABLE\n");
    EXPECT_FALSE(Exists("STARMAP2.BIN"));
    EXPECT_FALSE(Exists("STARMAP.TXT"));
}

TEST_F(ScannerRunTest, RunSearchesThroughItsEngineOnlyForStarsThatNeedIt) {
    SetMap(StarMap({Record(1.0, "One"), Record(2.0, "Two", 'P'), Record(3.0, "Three"), Record(4.0, "Four"),
                    Record(5.0, "Skipped")}));
    // Two is no star, so the slots belong to One, Three, Four and Skipped. Only the third carries
    // its star's name; the fourth is absent.
    SetResults(ZeroSlot() + ZeroSlot() + Slot(7, 8, 9, "Four"), "");
    std::vector<double> asked;
    const StarSearch engine = [&](const ScanBox& box, double star_id) {
        asked.push_back(star_id);
        EXPECT_EQ(box.x_origin, 1.0);
        EXPECT_EQ(box.y_origin, -2.0);
        EXPECT_EQ(box.z_origin, 3.0);
        EXPECT_EQ(box.x_range, 40);
        EXPECT_EQ(box.y_range, 10);
        EXPECT_EQ(box.z_range, 12);
        SearchResult r;
        // Only Three is found. Its coordinates include both 32-bit extremes, to show that they
        // reach the slot and the decimal text whole. For the others the default result stands,
        // which the run takes as not found.
        if (star_id == 3.0) r = {0, -1, INT32_MAX, INT32_MIN};
        return r;
    };
    const RunOutput r = RunIn(dir_, {"1", "2", "3", "40", "7", "12", "t", "O", "F", "T", "S"}, nullptr, engine);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, Opening() + Counts(0, 0, 0, 4));  // the filter "t O F T S" matches nothing
    EXPECT_TRUE(asked.empty());
    // STARMAP.TXT held no lines: each is written whole, the line of the mapped
    // slot rebuilt from it; the missing slot becomes a placeholder.
    EXPECT_EQ(Mapped(), ZeroSlot() + ZeroSlot() + Slot(7, 8, 9, "Four") + ZeroSlot());
    EXPECT_EQ(Text(), Line("One") + Line("Three") + Line("Four,7,8,9") + Line("Skipped"));

    // The same box without the filter. Four is settled by its slot and never reaches the engine.
    // The list in asked is not cleared between the runs, so the check below relies on the first
    // run having asked for nothing.
    const RunOutput r2 = RunIn(dir_, {"1", "2", "3", "40", "7", "12"}, nullptr, engine);
    EXPECT_EQ(r2.out, Opening() +
                          "One (REPRISE) (OUT OF RANGE)\nThree (REPRISE) (IN RANGE)\nFour (ALREADY MAPPED)\n"
                          "Skipped (REPRISE) (OUT OF RANGE)\n" +
                          Counts(1, 2, 1, 0));
    // One, Three and Skipped, each asked for once and in map order.
    EXPECT_EQ(asked, (std::vector<double>{1.0, 3.0, 5.0}));
    EXPECT_EQ(Mapped(), ZeroSlot() + Slot(-1, INT32_MAX, INT32_MIN, "Three") + Slot(7, 8, 9, "Four") + ZeroSlot());
    EXPECT_EQ(Text(), Line("One") + Line("Three,-1,2147483647,-2147483648") + Line("Four,7,8,9") + Line("Skipped"));
}

TEST_F(ScannerRunTest, SyntheticMapPlacesExactlyTheStarsInsideTheBox) {
    const Args args = {"1200000", "300000", "800000", "10", "12", "10"};
    // The same box as the arguments describe, with y already negated: the generator takes it as
    // the engine sees it, not as it is typed.
    const ScanBox box{1200000, -300000, 800000, 10, 12, 10};
    const SynthMap map = MakeSyntheticStarMap({box, 12, 12, 5, 5});
    // Stops the test here if the star count is off, since the expected text below is built from
    // this list and the counts assume 12 stars inside and 12 outside.
    ASSERT_EQ(map.stars.size(), 24u);
    SetMap(Bytes(map.bytes.begin(), map.bytes.end()));

    std::string first, second;
    Bytes mapped, text;
    // Builds the expected output of both runs from the generator's own positions, in map order,
    // because slots and lines follow that order.
    for (const SynthStar& s : map.stars) {
        first += s.name + (s.inside ? " (IN RANGE)\n" : " (OUT OF RANGE)\n");
        second += s.name + (s.inside ? " (ALREADY MAPPED)\n" : " (REPRISE) (OUT OF RANGE)\n");
        const StarPosition& p = s.position;
        mapped += s.inside ? Slot(p.px, p.py, p.pz, s.name) : ZeroSlot();
        text +=
            s.inside
                ? Line(s.name + "," + std::to_string(p.px) + "," + std::to_string(p.py) + "," + std::to_string(p.pz))
                : Line(s.name);
    }
    EXPECT_EQ(RunOk(args), first + Counts(12, 12, 0, 0));
    EXPECT_EQ(Mapped(), mapped);
    EXPECT_EQ(Text(), text);
    // The second run finds the 12 inside stars in their slots and searches only the other 12
    // again, so both files must come out byte for byte the same.
    EXPECT_EQ(RunOk(args), second + Counts(0, 12, 12, 0));
    EXPECT_EQ(Mapped(), mapped);
    EXPECT_EQ(Text(), text);
}

}  // namespace
