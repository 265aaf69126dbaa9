// --plan: what a run with the same arguments would do, told without waiting for a
// key or touching a file; the notes on arguments read otherwise than they say;
// the engine's estimate.
#include "starsift/run/scan_plan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>

#include "starsift/fast/batch_search.h"
#include "starsift/tests/scan_fixture.h"
#include "testsupport/terminal_process.h"

using starsift::ArgumentNotes;
using starsift::DataFilePath;
using starsift::EstimateSearch;
using starsift::HostFileServices;
using starsift::PrintPlan;
using starsift::ReadSettings;
using starsift::ResolveThreadCount;
using starsift::SearchEstimate;
using starsift::SearchMethod;

namespace {

using namespace scan_fixture;
using std::chrono::milliseconds;

// Runs the plan inside the test process and returns its text. The 1 goes with the "1 thread" in
// the expected texts, which keeps them the same on any machine. Status 0 is expected even when the
// star map cannot be opened.
std::string Plan(const TempDir& dir, const std::vector<std::string>& args) {
    HostFileServices files;
    std::ostringstream out;
    EXPECT_EQ(PrintPlan(args, files, dir.str(), 1, out), 0);
    return out.str();
}

// The plan's last line, whose figure depends on the machine, cut off.
std::string WithoutEstimate(const std::string& plan) {
    // A plan without an estimate comes back whole, so the comparison then covers all of its text.
    const size_t at = plan.find("estimated time: ");
    return at == std::string::npos ? plan : plan.substr(0, at);
}

// The counts differ on purpose. Of five records the one marked 'P' is not counted as a star, which
// leaves 4. Broken needs a search like the others, but its NaN identifier can match nothing, so
// the engine scans for 3.
TEST(Plan, NamesTheBoxTheStarsToSearchAndTheEngine) {
    TempDir dir;
    WriteFile(dir / "STARMAP.BIN",
              StarMap({ABC_RECORD, Record(1.0, "Gate", 'P'), DENEB_RECORD, NOWHERE_RECORD, Record(NAN, "Broken")}));
    const std::string fresh = Plan(dir, BOX_A);
    EXPECT_EQ(
        WithoutEstimate(fresh),
        "box: centre X 0 Y 0 Z 0, 10 x 10 x 10 sectors\n"
        "sectors: X -500000 to 400000, Y -400000 to 500000 (the search's -500000 to 400000), Z -500000 to 400000\n"
        "sector count: 1000\n"
        "stars: 4 in the star map, 4 need a search, 0 already mapped, 0 passed over by the filter\n"
        "engine: scan of every sector for 3 stars, 1 thread\n");
    // Cutting at the length of the shortened text leaves just the estimate line, which can be
    // compared in full because a box of 1000 sectors stays under the smallest time shown.
    EXPECT_EQ(fresh.substr(WithoutEstimate(fresh).size()),
              "estimated time: under 0.1 s for the whole box (less when every star is found early)\n");
    EXPECT_EQ(filetree::ReadTree(dir.path()).size(), 1u);  // STARMAP.BIN alone: nothing created

    // After a run ABC and Deneb Far are mapped; the other two are searched again.
    ASSERT_EQ(RunIn(dir, BOX_A).status, 0);
    // Taken after the run has written its files, so the comparison at the end shows that the plans
    // in between changed none of them.
    const filetree::Tree after_run = filetree::ReadTree(dir.path());
    // The filter is applied before the mapped count: ABC and Deneb Far have positions by now, yet
    // they appear among the 3 passed over and not as already mapped. Y is shown with its sign
    // turned, so the search's -4900000 to -4000000 reads 4000000 to 4900000.
    EXPECT_EQ(WithoutEstimate(Plan(dir, {"3700000", "4400000", "-900000", "10", "10", "10", "n"})),
              "box: centre X 3700000 Y 4400000 Z -900000, 10 x 10 x 10 sectors\n"
              "sectors: X 3200000 to 4100000, Y 4000000 to 4900000 (the search's -4900000 to -4000000), "
              "Z -1400000 to -500000\n"
              "sector count: 1000\n"
              "filter: names beginning with \"n\", letter case aside\n"
              "stars: 4 in the star map, 1 need a search (1 of them searched before without a position), "
              "0 already mapped, 3 passed over by the filter\n"
              "engine: scan of every sector for 1 star, 1 thread\n");
    // Broken counts as needing a search, since the earlier run left it without a position, but no
    // identifier remains for the engine to look for.
    EXPECT_EQ(
        WithoutEstimate(Plan(dir, {"0", "0", "0", "10", "10", "10", "Broken"})),
        "box: centre X 0 Y 0 Z 0, 10 x 10 x 10 sectors\n"
        "sectors: X -500000 to 400000, Y -400000 to 500000 (the search's -500000 to 400000), Z -500000 to 400000\n"
        "sector count: 1000\n"
        "filter: names beginning with \"Broken\", letter case aside\n"
        "stars: 4 in the star map, 1 need a search (1 of them searched before without a position), "
        "0 already mapped, 3 passed over by the filter\n"
        "engine: no search (no identifier can match a generated star)\n");
    EXPECT_EQ(filetree::ReadTree(dir.path()), after_run);
}

TEST(Plan, WithoutAStarMapStillNamesTheBox) {
    TempDir dir;
    // Without arguments the default box is used. Its lowest X is 3797120 - 50 * 100000 = -1202880,
    // cut toward zero to -1200000; 99 steps of 100000 then lead to 8700000. The missing star map
    // ends the plan after the box, with no star counts or engine line.
    EXPECT_EQ(Plan(dir, {}),
              "box: centre X 3797120 Y 4352112 Z -925018, 100 x 100 x 100 sectors\n"
              "sectors: X -1200000 to 8700000, Y -600000 to 9300000 (the search's -9300000 to 600000), "
              "Z -5900000 to 4000000\n"
              "sector count: 1000000\n"
              "star map: " +
                  DataFilePath(dir.str(), "STARMAP.BIN") +
                  " cannot be opened; the run would say STARMAP.BIN NOT AVAILABLE\n");
    EXPECT_TRUE(filetree::ReadTree(dir.path()).empty());
}

TEST(Plan, NotesArgumentsReadOtherwiseThanTheySay) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> notes;
    };
    // The first case holds values that must pass without a note, among them signed numbers and the
    // upper range limit 32767. 4294967297 is 2^32 + 1 and wraps to 1. Ranges behave as signed
    // 16-bit values: 65636 - 65536 = 100 is accepted, while 40000 - 65536 = -25536 falls below the
    // minimum and becomes 10, not 32767.
    const Case cases[] = {
        {{"3797120", "-4352112", "+12", "100", "32767", "10"}, {}},
        {{"abc", "0", "0", "10", "10", "10"}, {"x_origin \"abc\" is read as 0 (no plain decimal number)"}},
        {{"0", "12abc", "4294967297", "40000", "5", "65636"},
         {"y_origin \"12abc\" is read as 12 (no plain decimal number)",
          "z_origin \"4294967297\" is read as 1 (beyond 32 bits, it wraps)",
          "x_range \"40000\" is read as 10 (a range runs from 10 to 32767)",
          "y_range \"5\" is read as 10 (a range runs from 10 to 32767)",
          "z_range \"65636\" is read as 100 (a range runs from 10 to 32767)"}},
        {{"0", "0", "0", "-3", "", "0"},
         {"x_range \"-3\" is read as 10 (a range runs from 10 to 32767)",
          "y_range \"\" is read as 10 (no plain decimal number)",
          "z_range \"0\" is read as 10 (a range runs from 10 to 32767)"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ArgumentNotes(c.args), c.notes) << testing::PrintToString(c.args);
    TempDir dir;
    // In the printed plan the notes follow the sector count in argument order, and the count
    // already uses the corrected range: 10 * 10 * 10 = 1000.
    const std::string plan = Plan(dir, {"abc", "0", "0", "40000", "10", "10"});
    EXPECT_NE(plan.find("sector count: 1000\n"
                        "note: x_origin \"abc\" is read as 0 (no plain decimal number)\n"
                        "note: x_range \"40000\" is read as 10 (a range runs from 10 to 32767)\n"),
              std::string::npos)
        << plan;
}

TEST(Plan, EstimateFollowsTheEngine) {
    // 2000 sectors along each axis make 8 * 10^9 in all, enough for pruning to be the cheaper
    // method for two stars.
    const ScanBox box = ReadSettings({"0", "0", "0", "2000", "2000", "2000"}).box;
    const std::vector<double> ids = {ABC_ID, DENEB_ID, NAN, 1e20};
    const SearchEstimate one = EstimateSearch(box, ids.data(), int32_t(ids.size()), 1);
    EXPECT_EQ(one.method, SearchMethod::Pruned);  // a large box and few stars
    EXPECT_EQ(one.stars, 2);                      // the other two can match no generated star
    EXPECT_EQ(one.threads, 1);
    EXPECT_GT(one.seconds, 0.0);
    const SearchEstimate all = EstimateSearch(box, ids.data(), int32_t(ids.size()), 0);
    EXPECT_EQ(all.threads, ResolveThreadCount(0));
    // The estimate shares the work evenly among the threads, so multiplying by the count gives
    // back the single-thread time, whatever number of threads the machine has.
    EXPECT_DOUBLE_EQ(all.seconds * all.threads, one.seconds);
    // The opposite case: 500 identifiers in a box of 1000 sectors, where one scan for all of them
    // is the expected choice. The method depends on the number of identifiers, so repeating one is
    // enough.
    const std::vector<double> many(500, ABC_ID);
    const ScanBox small = ReadSettings(BOX_A).box;
    EXPECT_EQ(EstimateSearch(small, many.data(), int32_t(many.size()), 1).method, SearchMethod::Scan);
    // Starting at the third identifier leaves NaN and 1e20, neither of which can match, so no star
    // and no time remain.
    const SearchEstimate none = EstimateSearch(box, ids.data() + 2, 2, 1);
    EXPECT_EQ(none.stars, 0);
    EXPECT_EQ(none.seconds, 0.0);
}

// At a terminal, as a user runs it: the plan and the end, no key needed; run
// again over a read-only folder the files cannot even be opened for writing.
TEST(Plan, ProgramEndsWithoutAKeyAndTouchesNoFile) {
    TempDir dir;
    WriteFile(dir / "STARMAP.BIN", StarMap({ABC_RECORD, NOWHERE_RECORD}));
    // Only the first star has a slot. Nowhere lies beyond the end of the file, so it needs a
    // search but is not reported as searched before.
    WriteFile(dir / "STARMAP2.BIN", ABC_SLOT);
    const filetree::Tree before = filetree::ReadTree(dir.path());
    childproc::Options options =
        Program({"--plan", "--data-dir", dir.str(), "0", "0", "0", "10", "10", "10"}, dir.path());
    terminal::TerminalProcess run;
    std::string reason;
    ASSERT_TRUE(run.Start(options, reason)) << reason;
    // A program waiting for a key would still be running after 20 seconds and fail here.
    ASSERT_TRUE(run.WaitForExit(milliseconds(20000))) << "waits for a key: " << run.Shown();
    EXPECT_EQ(run.exitStatus(), 0);
    const std::string shown = run.Shown();
    // Searching backwards from position 0 can match only at the very start, so nothing may be
    // shown before the plan.
    EXPECT_EQ(shown.rfind(terminal::AsShown("box: centre X 0 Y 0 Z 0, 10 x 10 x 10 sectors\n"), 0), 0u) << shown;
    EXPECT_NE(shown.find(terminal::AsShown("stars: 2 in the star map, 1 need a search, 1 already mapped, 0 passed "
                                           "over by the filter\n")),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("USAGE"), std::string::npos);
    EXPECT_EQ(run.Errors(), "");
    EXPECT_EQ(filetree::ReadTree(dir.path()), before);

    // The files lose write permission and the folder too, so neither changing a file nor creating
    // one is possible. The folder keeps its execute bit, without which the files in it could not
    // be opened even for reading.
    chmod((dir / "STARMAP.BIN").c_str(), 0444);
    chmod((dir / "STARMAP2.BIN").c_str(), 0444);
    chmod(dir.str().c_str(), 0555);
    // Root bypasses permission bits, so the read-only folder proves something only if the child is
    // held to them.
    options.obeyFilePermissions = true;
    options.input = "";
    const childproc::Result r = childproc::Run(options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("1 need a search, 1 already mapped"), std::string::npos) << r.out;
    // The snapshot dates from before the chmod calls, so this comparison relies on ReadTree
    // leaving permission bits out.
    EXPECT_EQ(filetree::ReadTree(dir.path()), before);
}

}  // namespace
