// build/starsift run by mpirun over 2 and 4 ranks (and 1, which never starts MPI)
// gives the files and standard output of the program run alone, byte for byte,
// and writes nothing else; stopped by an interrupt to mpirun, or when a rank is
// killed, it leaves whole files in step, every slot its star's final result or
// the placeholder, that a later run completes.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "starsift/tests/scan_fixture.h"
#include "testsupport/child_process.h"
#include "tools/starmap_synth.h"

using starsift::BoxOrigin;
using starsift::StarIdentifier;
using starsift::StarPosition;

namespace {

using namespace scan_fixture;
using Args = std::vector<std::string>;

// mpirun as root, with more ranks than cores if need be, its traffic on the
// loopback interface only, the ranks unbound so their threads spread out.
childproc::Options Ranks(int ranks, const Args& args, const std::filesystem::path& folder) {
    childproc::Options options = Program(args, folder);
    options.argv = {STARSIFT_MPIRUN,
                    "--allow-run-as-root",
                    "--oversubscribe",
                    "--bind-to",
                    "none",
                    "--mca",
                    "pml",
                    "ob1",
                    "--mca",
                    "btl",
                    "self,tcp",
                    "--mca",
                    "btl_tcp_if_include",
                    "lo",
                    "--mca",
                    "oob_tcp_if_include",
                    "lo",
                    "-n",
                    std::to_string(ranks),
                    STARSIFT_PROGRAM};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    // Open MPI keeps some memory until the process ends; that is no leak of ours.
    options.environment.push_back({"ASAN_OPTIONS", "detect_leaks=0:halt_on_error=1"});
    // The ranks' hardware discovery connects to the X display it finds in the
    // environment, and dies with it when another test's X server ends: no display.
    options.environment.push_back({"DISPLAY", std::nullopt});
    options.environment.push_back({"HWLOC_COMPONENTS", "-gl"});
    return options;
}

struct Files {
    childproc::Result run;
    filetree::Tree tree;  // the data folder afterwards
};

// A run started in `dir` on `map`, with `before` there; FinishIn gives its
// outcome. Runs in folders of their own may be under way at once.
childproc::Started StartIn(const Bytes& map, const filetree::Tree& before, const childproc::Options& how,
                           const TempDir& dir) {
    filetree::WriteTree(dir.path(), before);
    WriteFile(dir / "STARMAP.BIN", map);
    childproc::Options options = how;
    options.folder = dir.path();
    return childproc::Start(options);
}

Files FinishIn(childproc::Started& started, const TempDir& dir) {
    Files f;
    f.run = childproc::Finish(started, std::chrono::seconds(120));
    f.tree = filetree::ReadTree(dir.path());
    return f;
}

StarPosition FirstSlabStar(const ScanBox& box) {
    StarPosition p;
    EXPECT_TRUE(PlaceStar(BoxOrigin(box.x_origin, box.x_range), BoxOrigin(box.y_origin, box.y_range) + 500000,
                          BoxOrigin(box.z_origin, box.z_range) + 700000, p));
    return p;
}

TEST(MpiRun, RanksGiveTheFilesAndOutputOfOneProcess) {
    const ScanBox galaxy{0, 0, 0, 32767, 32767, 32767};
    const StarPosition early = FirstSlabStar(galaxy);
    const SynthMap synth = MakeSyntheticStarMap({{120000000, -80000000, 50000000, 100, 100, 100}, 30, 30, 5, 11});
    std::vector<Bytes> synth_records;
    for (const SynthStar& star : synth.stars) synth_records.push_back(Record(star.star_id, star.name));
    const Bytes small = StarMap({ABC_RECORD, Record(1.0, "Gate", 'P'), DENEB_RECORD, VEKEL_RECORD, NOWHERE_RECORD,
                                 Record(NAN, "Broken"), Record(-0.125, "abacus")});

    struct Case {
        const char* what;
        Bytes map;
        filetree::Tree before;  // result files there before the run
        Args args;
        int64_t file_size_limit = -1;  // RLIMIT_FSIZE of every rank
    };
    const Case cases[] = {
        {"found and not found", small, {}, BOX_A},
        {"a filter", small, {}, With(BOX_A, {"a"})},
        {"already mapped and searched again",
         small,
         {{"STARMAP2.BIN", ABC_SLOT + Slot(1, 2, 3, "Other") + ZeroSlot()}, {"STARMAP.TXT", ABC_LINE}},
         BOX_B},
        {"many stars, some in the box",
         StarMap(synth_records),
         {},
         {"120000000", "80000000", "50000000", "100", "100", "100"}},
        {"a write that fails (CANNOT WRITE)", small, {}, BOX_A, 62 * 3 + 10},
        {"the whole galaxy, few stars",
         StarMap({Record(StarIdentifier(early.px, early.py, early.pz), "Early"), Record(INFINITY, "Endless"),
                  Record(NAN, "Nameless")}),
         {},
         {"0", "0", "0", "32767", "32767", "32767"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Args args = With({"--threads", "2"}, c.args);
        // The program alone and the runs over 1, 2 and 4 ranks at once, each in a
        // folder of its own.
        TempDir alone_dir;
        childproc::Options one = Program(args, {});
        one.fileSizeLimit = c.file_size_limit;
        childproc::Started alone_run = StartIn(c.map, c.before, one, alone_dir);
        const int rank_counts[] = {1, 2, 4};
        TempDir dirs[std::size(rank_counts)];
        childproc::Started runs[std::size(rank_counts)];
        for (size_t k = 0; k < std::size(rank_counts); ++k) {
            childproc::Options spread_out = Ranks(rank_counts[k], args, {});
            if (c.file_size_limit >= 0) {
                // The limit for the ranks alone: mpirun needs files of its own.
                auto program = std::find(spread_out.argv.begin(), spread_out.argv.end(), STARSIFT_PROGRAM);
                spread_out.argv.insert(program, {"/usr/bin/prlimit", "--fsize=" + std::to_string(c.file_size_limit)});
                spread_out.fileSizeLimit = int64_t(1) << 40;  // no limit, but SIGXFSZ ignored, as for one process
                // Rank 0 ends with status 1 after the ranks are done, and mpirun then
                // ends the job: no second's grace before SIGKILL for ranks that have
                // nothing left to do (the default would make each run two seconds).
                spread_out.argv.insert(spread_out.argv.begin() + 1, {"--mca", "odls_base_sigkill_timeout", "0"});
            }
            runs[k] = StartIn(c.map, c.before, spread_out, dirs[k]);
        }
        Files spread[std::size(rank_counts)];
        const Files alone = FinishIn(alone_run, alone_dir);
        for (size_t k = 0; k < std::size(rank_counts); ++k) spread[k] = FinishIn(runs[k], dirs[k]);
        ASSERT_EQ(alone.run.status, c.file_size_limit < 0 ? 0 : 1) << alone.run.err;
        ASSERT_EQ(alone.tree.size(), 3u);
        for (size_t k = 0; k < std::size(rank_counts); ++k) {
            SCOPED_TRACE(std::to_string(rank_counts[k]) + " ranks");
            if (c.file_size_limit < 0) {
                EXPECT_EQ(spread[k].run.status, 0) << spread[k].run.err;
                EXPECT_EQ(spread[k].run.err, "");
            } else {
                EXPECT_EQ(spread[k].run.status, 1) << spread[k].run.err;
            }
            EXPECT_EQ(spread[k].run.out, alone.run.out);
            EXPECT_EQ(spread[k].tree, alone.tree);  // the same three files, and nothing else
        }
    }
}

// A long search: a star found in the first sectors of a galaxy-wide box, then
// stars that cost the whole box each, so the run is stopped with both kinds of
// slots in the files.
struct LongRun {
    Bytes map;
    size_t stars = 0;
    Bytes early_slot, early_line;
};

LongRun MakeLongRun() {
    const ScanBox galaxy{0, 0, 0, 32767, 32767, 32767};
    const StarPosition early = FirstSlabStar(galaxy);
    LongRun run;
    std::vector<Bytes> records = {Record(StarIdentifier(early.px, early.py, early.pz), "Early")};
    for (int i = 0; i < 3; ++i) records.push_back(Record(1e9 + i, "Far " + std::to_string(i)));
    run.map = StarMap(records);
    run.stars = records.size();
    run.early_slot = Slot(early.px, early.py, early.pz, "Early");
    run.early_line =
        Line("Early," + std::to_string(early.px) + "," + std::to_string(early.py) + "," + std::to_string(early.pz));
    return run;
}
const Args GALAXY = {"--threads", "1", "0", "0", "0", "32767", "32767", "32767"};

// Waits until Early's slot holds its result and both files hold every star: the
// first run of slabs it lies in, a twelfth of the box for every star, is searched
// first (tens of seconds in a sanitizer's build on a busy machine).
bool WaitForEarly(const TempDir& dir, const LongRun& run) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(400);
    while (std::chrono::steady_clock::now() < give_up) {
        const Bytes slots = ReadFile(dir / "STARMAP2.BIN"), lines = ReadFile(dir / "STARMAP.TXT");
        if (slots.size() == 44 * run.stars && lines.size() == 62 * run.stars && slots.substr(0, 44) == run.early_slot)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// mpirun over 3 ranks started in `dir` on the long run's map.
childproc::Started StartLongRun(const TempDir& dir, const LongRun& run) {
    WriteFile(dir / "STARMAP.BIN", run.map);
    return childproc::Start(Ranks(3, GALAXY, dir.path()));
}

// Waits until the run started in `dir` has written Early; false, with mpirun
// ended, when it never started or Early never comes.
bool AwaitEarly(const TempDir& dir, const LongRun& run, childproc::Started& mpirun) {
    if (mpirun.pid <= 0) {
        ADD_FAILURE() << "mpirun did not start";
        return false;
    }
    if (!WaitForEarly(dir, run)) {
        childproc::Kill(mpirun, SIGTERM);  // mpirun ends its ranks
        childproc::Finish(mpirun);
        ADD_FAILURE() << "Early was never written";
        return false;
    }
    return true;
}

// The end of a stopped mpirun: it ends in time with a failure, after the
// opening and Early's line on standard output.
childproc::Result FinishStopped(childproc::Started& mpirun) {
    const childproc::Result r = childproc::Finish(mpirun);
    EXPECT_FALSE(r.timedOut);
    EXPECT_TRUE(r.status != 0 || r.signal != 0);
    EXPECT_EQ(r.out, Opening() + "Early (IN RANGE)\n");
    return r;
}

// The children of process `parent` that are rank `rank` of an MPI job.
pid_t RankProcess(pid_t parent, int rank) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream status(entry.path() / "status");
        std::string line;
        pid_t ppid = -1;
        while (std::getline(status, line))
            if (line.compare(0, 5, "PPid:") == 0) ppid = pid_t(std::stol(line.substr(5)));
        if (ppid != parent) continue;
        const std::string environment = ReadFile(entry.path() / "environ");
        if (environment.find(std::string("OMPI_COMM_WORLD_RANK=") + std::to_string(rank) + '\0') != std::string::npos)
            return pid_t(std::stol(name));
    }
    return -1;
}

// Whole files in step: Early found, every other star's slot and line the
// placeholder; then a later run of one process over the rest.
void ExpectWholeFilesInStep(const TempDir& dir, const LongRun& run) {
    const Bytes mapped = ReadFile(dir / "STARMAP2.BIN"), text = ReadFile(dir / "STARMAP.TXT");
    ASSERT_EQ(mapped.size(), 44 * run.stars);
    ASSERT_EQ(text.size(), 62 * run.stars);
    EXPECT_EQ(mapped.substr(0, 44), run.early_slot);
    EXPECT_EQ(text.substr(0, 62), run.early_line);
    for (size_t k = 1; k < run.stars; ++k) {
        EXPECT_EQ(mapped.substr(44 * k, 44), ZeroSlot()) << k;
        EXPECT_EQ(text.substr(62 * k, 62), Line("Far " + std::to_string(k - 1))) << k;
    }
    EXPECT_EQ(filetree::ReadTree(dir.path()).size(), 3u);
    // A later run takes Early as mapped and searches the others again.
    const childproc::Result later = childproc::Run(Program(With({"--data-dir", dir.str()}, BOX_A), dir.path()));
    EXPECT_EQ(later.status, 0);
    std::string expected = Opening();
    expected += "Early (ALREADY MAPPED)\n";
    for (size_t k = 1; k < run.stars; ++k) expected += "Far " + std::to_string(k - 1) + " (REPRISE) (OUT OF RANGE)\n";
    EXPECT_EQ(later.out, expected + Counts(0, int(run.stars - 1), 1, 0));
}

// Both tests stop two runs, started at once: each waits most of its time on
// mpirun (its start, and the second it grants the ranks between SIGTERM and
// SIGKILL), which the other run's time covers.
TEST(MpiRun, AnInterruptToMpirunLeavesWholeFilesInStep) {
    const LongRun run = MakeLongRun();
    const int signals[] = {SIGINT, SIGTERM};
    TempDir dirs[std::size(signals)];
    childproc::Started mpiruns[std::size(signals)];
    for (size_t k = 0; k < std::size(signals); ++k) mpiruns[k] = StartLongRun(dirs[k], run);
    bool stopped[std::size(signals)] = {};
    for (size_t k = 0; k < std::size(signals); ++k) {
        SCOPED_TRACE(strsignal(signals[k]));
        stopped[k] = AwaitEarly(dirs[k], run, mpiruns[k]);
        if (stopped[k]) childproc::Kill(mpiruns[k], signals[k]);
    }
    for (size_t k = 0; k < std::size(signals); ++k) {
        SCOPED_TRACE(strsignal(signals[k]));
        if (!stopped[k]) continue;
        const childproc::Result r = FinishStopped(mpiruns[k]);
        // mpirun passes rank 0's last words on only while it still forwards its
        // output, which on a busy machine it may already have stopped doing; what
        // does reach the terminal is the stop line, whole.
        const size_t said = r.err.find("starsift: ");
        if (said != std::string::npos) {
            EXPECT_EQ(r.err.compare(said, 53, "starsift: the run over 3 ranks was stopped by SIGTERM"), 0) << r.err;
        }
        ExpectWholeFilesInStep(dirs[k], run);
    }
}

TEST(MpiRun, AKilledRankEndsTheRunWithWholeFilesInStep) {
    const LongRun run = MakeLongRun();
    const int victims[] = {1, 2};
    TempDir dirs[std::size(victims)];
    childproc::Started mpiruns[std::size(victims)];
    for (size_t k = 0; k < std::size(victims); ++k) mpiruns[k] = StartLongRun(dirs[k], run);
    bool stopped[std::size(victims)] = {};
    for (size_t k = 0; k < std::size(victims); ++k) {
        SCOPED_TRACE("rank " + std::to_string(victims[k]) + " killed");
        if (!AwaitEarly(dirs[k], run, mpiruns[k])) continue;
        const pid_t victim = RankProcess(mpiruns[k].pid, victims[k]);
        EXPECT_GT(victim, 0);
        if (victim <= 0) {
            childproc::Kill(mpiruns[k], SIGTERM);
            childproc::Finish(mpiruns[k]);
            continue;
        }
        ::kill(victim, SIGKILL);
        stopped[k] = true;
    }
    for (size_t k = 0; k < std::size(victims); ++k) {
        SCOPED_TRACE("rank " + std::to_string(victims[k]) + " killed");
        if (!stopped[k]) continue;
        const childproc::Result r = FinishStopped(mpiruns[k]);
        // mpirun names the rank that ended; rank 0's own line, written as it is
        // stopped, gets through only when mpirun still forwards its output then.
        EXPECT_NE(r.err.find("process rank " + std::to_string(victims[k]) + " with PID"), std::string::npos) << r.err;
        ExpectWholeFilesInStep(dirs[k], run);
    }
}

}  // namespace
