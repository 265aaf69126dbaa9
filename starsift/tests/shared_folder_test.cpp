// Runs that share a data folder, and writes that fail part way. A run holds an
// exclusive lock on both result files from opening them to closing them; a second
// run waits for it (and says so on standard error), and a run that finds the file
// it was about to create made by another run opens that one. A write that fails
// where it would lengthen a result file cuts the file back to the start of its
// slot or line; a write that fails during the fast engine's search still leaves
// the stars before it printed and written, as star by star.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "starsift/run/scanner_settings.h"
#include "starsift/tests/scan_fixture.h"
#include "testsupport/child_process.h"
#include "tools/starmap_synth.h"

using starsift::HostFileServices;
using starsift::ReadSettings;
using starsift::StarSearch;

namespace {

using namespace scan_fixture;
using Args = std::vector<std::string>;
using namespace std::chrono_literals;

const char* const WAIT_NOTE = "starsift: another run is using the result files; waiting for it to end\n";

childproc::Options Starsift(const Args& args, const std::filesystem::path& folder) {
    childproc::Options options = Program(With({"--data-dir", folder.string()}, args), folder);
    return options;
}

// A lock on a file as another run holds it, taken and given back by the test.
class HeldLock {
public:
    explicit HeldLock(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
        EXPECT_GE(fd_, 0) << path;
        EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
    }
    ~HeldLock() { Release(); }
    void Release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

bool Running(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == 0;
}

// Reads the run's standard error until it holds `text`, the run's word that it
// now waits, or the run ends or `limit` passes: what it read. Finish collects
// the rest.
std::string ReadErrUntil(const childproc::Started& run, const std::string& text, std::chrono::seconds limit) {
    std::string got;
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (got.find(text) == std::string::npos && std::chrono::steady_clock::now() < give_up) {
        pollfd fd{run.errFd, POLLIN, 0};
        if (::poll(&fd, 1, 100) <= 0) continue;
        char buffer[256];
        const ssize_t n = ::read(run.errFd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, size_t(n));
    }
    return got;
}

TEST(SharedFolder, ARunWaitsForTheRunThatHoldsTheResultFiles) {
    for (const char* locked : {"STARMAP2.BIN", "STARMAP.TXT"}) {
        SCOPED_TRACE(locked);
        TempDir work;
        WriteFile(work / "STARMAP.BIN", StarMap({ABC_RECORD, NOWHERE_RECORD}));
        WriteFile(work / "STARMAP2.BIN", ZeroSlot());
        WriteFile(work / "STARMAP.TXT", Line("ABC"));
        HeldLock other(work / locked);
        childproc::Started run = childproc::Start(Starsift(BOX_A, work.path()));
        // The run says when it begins to wait: from then on it must write nothing.
        const std::string said = ReadErrUntil(run, WAIT_NOTE, 30s);
        EXPECT_EQ(said, WAIT_NOTE);
        EXPECT_TRUE(Running(run.pid)) << "the run did not wait";
        EXPECT_EQ(ReadFile(work / "STARMAP2.BIN"), ZeroSlot());
        EXPECT_EQ(ReadFile(work / "STARMAP.TXT"), Line("ABC"));
        other.Release();
        const childproc::Result r = childproc::Finish(run, 30s);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, Opening() + "ABC (REPRISE) (IN RANGE)\nNowhere (OUT OF RANGE)\n" + Counts(1, 1, 0, 0));
        EXPECT_EQ(said + r.err, WAIT_NOTE);
        EXPECT_EQ(ReadFile(work / "STARMAP2.BIN"), ABC_SLOT + ZeroSlot());
        EXPECT_EQ(ReadFile(work / "STARMAP.TXT"), ABC_LINE + Line("Nowhere"));
    }
}

TEST(SharedFolder, AStopSignalEndsTheWait) {
    TempDir work;
    WriteFile(work / "STARMAP.BIN", StarMap({ABC_RECORD}));
    WriteFile(work / "STARMAP2.BIN", "");
    HeldLock other(work / "STARMAP2.BIN");
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        childproc::Started run = childproc::Start(Starsift(BOX_A, work.path()));
        // The stop comes while the run waits, as it says it does.
        const std::string said = ReadErrUntil(run, WAIT_NOTE, 30s);
        EXPECT_EQ(said, WAIT_NOTE);
        childproc::Kill(run, signal);
        const childproc::Result r = childproc::Finish(run, 10s);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.signal, signal);
        EXPECT_EQ(said + r.err, WAIT_NOTE);
        EXPECT_EQ(ReadFile(work / "STARMAP2.BIN"), "");
        EXPECT_FALSE(std::filesystem::exists(work / "STARMAP.TXT"));
    }
}

// Runs with two boxes at once over one folder keep every star either of them
// finds, as the two runs one after the other do; first runs at once (no result
// files yet) included.
TEST(SharedFolder, RunsAtOnceKeepEveryStarEachFinds) {
    // Enough stars that the two runs overlap for a good while.
    const Args box_a = {"0", "0", "0", "30", "30", "30"};
    const Args box_b = {"5000000", "0", "0", "30", "30", "30"};
    SynthOptions options;
    options.box = ReadSettings(box_a).box;
    options.inside = 10000;
    options.outside = 0;
    options.others = 0;
    const SynthMap a = MakeSyntheticStarMap(options);
    options.box = ReadSettings(box_b).box;
    options.seed = 2;
    const SynthMap b = MakeSyntheticStarMap(options);
    // Stars of both boxes, alternating, under names of their own.
    std::vector<Bytes> records;
    for (size_t n = 0; n < a.stars.size() && n < b.stars.size(); ++n) {
        records.push_back(Record(a.stars[n].star_id, "A" + std::to_string(n)));
        records.push_back(Record(b.stars[n].star_id, "B" + std::to_string(n)));
    }
    const Bytes map = StarMap(records);

    // The two runs one after the other, in either order: a few stars of one box
    // may match in the other too, and then the first run to find them places them.
    struct Results {
        Bytes mapped, text;
        bool operator==(const Results&) const = default;
    };
    auto one_after_other = [&](const Args& first, const Args& second) {
        TempDir work;
        WriteFile(work / "STARMAP.BIN", map);
        for (const Args& box : {first, second}) EXPECT_EQ(childproc::Run(Starsift(box, work.path())).status, 0);
        return Results{ReadFile(work / "STARMAP2.BIN"), ReadFile(work / "STARMAP.TXT")};
    };
    const Results a_then_b = one_after_other(box_a, box_b), b_then_a = one_after_other(box_b, box_a);

    for (int trial = 0; trial < 6; ++trial) {
        SCOPED_TRACE(trial);
        TempDir work;
        WriteFile(work / "STARMAP.BIN", map);
        childproc::Started first = childproc::Start(Starsift(box_a, work.path()));
        childproc::Started second = childproc::Start(Starsift(box_b, work.path()));
        // Both outputs are read at once: a run that waits for the other must not
        // keep it from writing its console.
        childproc::Result r2;
        std::thread reader([&] { r2 = childproc::Finish(second); });
        const childproc::Result r1 = childproc::Finish(first);
        reader.join();
        EXPECT_EQ(r1.status, 0) << r1.out.substr(r1.out.size() > 200 ? r1.out.size() - 200 : 0);
        EXPECT_EQ(r2.status, 0) << r2.out.substr(r2.out.size() > 200 ? r2.out.size() - 200 : 0);
        const Results at_once{ReadFile(work / "STARMAP2.BIN"), ReadFile(work / "STARMAP.TXT")};
        EXPECT_TRUE(at_once == a_then_b || at_once == b_then_a) << "results lost";
    }
}

// The host's files, where another run creates a result file between this run's
// failed open and its create.
class RacedFiles : public HostFileServices {
public:
    std::string raced;  // the file the other run creates
    Handle OpenReadWrite(const std::string& path) override {
        if (!done_ && std::filesystem::path(path).filename() == raced) {
            done_ = true;
            const Handle other = HostFileServices::Create(path);
            const Bytes placed = raced == "STARMAP2.BIN" ? ABC_SLOT : ABC_LINE;
            HostFileServices::WriteAt(other, 0, placed.data(), placed.size());
            HostFileServices::Close(other);
            return NO_FILE;  // as the file was not there when this run looked
        }
        return HostFileServices::OpenReadWrite(path);
    }

private:
    bool done_ = false;
};

TEST_F(DataFolderTest, AResultFileAnotherRunCreatedIsOpened) {
    for (const char* raced : {"STARMAP2.BIN", "STARMAP.TXT"}) {
        SCOPED_TRACE(raced);
        RemoveResults();
        SetMap(StarMap({ABC_RECORD}));
        RacedFiles files;
        files.raced = raced;
        const RunOutput r = RunIn(dir_, BOX_A, &files);
        EXPECT_EQ(r.status, 0);
        const bool slot_raced = raced == std::string("STARMAP2.BIN");
        EXPECT_EQ(AfterOpening(r), (slot_raced ? "ABC (ALREADY MAPPED)\n" + Counts(0, 0, 1, 0)
                                               : "ABC (IN RANGE)\n" + Counts(1, 0, 0, 0)));
        EXPECT_EQ(Mapped(), ABC_SLOT);
        EXPECT_EQ(Text(), ABC_LINE);
    }
}

TEST_F(DataFolderTest, AFailedWriteLeavesTheStarsBeforeItWrittenInBothEngines) {
    // Deneb Far comes first in the star map, ABC first in the box: the fast engine
    // settles ABC before Deneb Far.
    struct Case {
        const char* what;
        const char* file;
        int64_t offset, keeps;
        std::string console;
        Bytes mapped, text;
    };
    const Bytes old_mapped = ZeroSlot() + ZeroSlot();
    const Bytes old_text = Line("Deneb Far") + Line("ABC");
    const std::string both = "Deneb Far (REPRISE) (IN RANGE)\nABC (REPRISE) (IN RANGE)\n";
    const Case cases[] = {
        {"the second star's line", "STARMAP.TXT", 62, -1, both + "CANNOT WRITE STARMAP.TXT\n", DENEB_SLOT + ZeroSlot(),
         DENEB_LINE + Line("ABC")},
        {"the second star's slot", "STARMAP2.BIN", 44, -1, both + "CANNOT WRITE STARMAP2.BIN\n",
         DENEB_SLOT + ZeroSlot(), DENEB_LINE + ABC_LINE},
    };
    for (const bool fast : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (fast ? ", fast engine" : ", star by star"));
            SetMap(StarMap({DENEB_RECORD, ABC_RECORD}));
            SetResults(old_mapped, old_text);
            ExpectFailedWrite(c.file, c.offset, c.keeps, fast, c.console, c.mapped, c.text);
        }
    }
}

TEST_F(DataFolderTest, AWriteCutShortAtTheEndIsCutBackToItsStart) {
    struct Case {
        const char* what;
        const char* file;
        int64_t offset, keeps;
        Bytes mapped_before, text_before;
        std::string console;
        Bytes mapped, text;
    };
    const std::string first = "ABC (ALREADY MAPPED)\n";
    const Case cases[] = {
        {"a slot appended", "STARMAP2.BIN", 44, 30, ABC_SLOT, ABC_LINE,
         first + "Deneb Far (IN RANGE)\nCANNOT WRITE STARMAP2.BIN\n", ABC_SLOT, ABC_LINE + DENEB_LINE},
        {"a line appended", "STARMAP.TXT", 62, 61, ABC_SLOT, ABC_LINE,
         first + "Deneb Far (IN RANGE)\nCANNOT WRITE STARMAP.TXT\n", ABC_SLOT, ABC_LINE},
        {"a line written over a partial last line", "STARMAP.TXT", 62, 40, ABC_SLOT, ABC_LINE + "Deneb",
         first + "Deneb Far (IN RANGE)\nCANNOT WRITE STARMAP.TXT\n", ABC_SLOT, ABC_LINE},
    };
    for (const bool fast : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (fast ? ", fast engine" : ", star by star"));
            SetMap(StarMap({ABC_RECORD, DENEB_RECORD}));
            SetResults(c.mapped_before, c.text_before);
            ExpectFailedWrite(c.file, c.offset, c.keeps, fast, c.console, c.mapped, c.text);
        }
    }
}

}  // namespace
