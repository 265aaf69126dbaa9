// build/starsift killed with SIGKILL at random moments: STARMAP2.BIN and
// STARMAP.TXT must hold whole slots and lines, the lines never fewer than the
// slots (the run writes a group of stars' lines before their slots, so a kill
// between the two writes leaves lines ahead), each one as it was before the run,
// as the uninterrupted run leaves it, or a placeholder (or torn between two of
// those where it crosses a 4 KiB page, which a kill can do to a single write); and
// a following run with the same arguments must complete them exactly as the
// uninterrupted run would have.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "starsift/tests/scan_fixture.h"
#include "testsupport/child_process.h"
#include "tools/starmap_synth.h"

namespace {

using namespace scan_fixture;
using Args = std::vector<std::string>;

// A small box and many stars found in it: a run spends its time on writes more
// than on searches, so that kills often fall between the two writes of a star.
// All stars are searched in one pass that takes next to no time, and the stars
// found are written as a burst after it; there are enough of them for that burst
// to outlast the unevenness of a run.
const Args BOX = {"0", "0", "0", "14", "14", "14"};
const Args ELSEWHERE = {"5000000", "0", "0", "14", "14", "14"};  // finds none of the stars

childproc::Options Starsift(const Args& args, const std::filesystem::path& folder) {
    childproc::Options options;
    options.argv = {STARSIFT_PROGRAM, "--data-dir", folder.string()};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.input = "k";
    return options;
}

struct Results {
    Bytes mapped, text;
    bool operator==(const Results&) const = default;
};

// Watches a folder for changes to the bytes of the files in it: when a run begins
// to write its results, however long its start took, and when it writes last.
class WriteWatch {
public:
    explicit WriteWatch(const std::filesystem::path& folder) : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        if (fd_ < 0 || ::inotify_add_watch(fd_, folder.c_str(), IN_MODIFY) < 0) ADD_FAILURE() << "inotify";
    }
    ~WriteWatch() { ::close(fd_); }
    WriteWatch(const WriteWatch&) = delete;
    WriteWatch& operator=(const WriteWatch&) = delete;

    // True once a file was changed, false when none was within the time.
    bool Wait(std::chrono::milliseconds timeout) const {
        pollfd fd{fd_, POLLIN, 0};
        return ::poll(&fd, 1, int(timeout.count())) > 0;
    }

    // The time from now to the last change while the child pid runs.
    std::chrono::microseconds UntilLastChange(pid_t pid) const {
        const auto start = std::chrono::steady_clock::now();
        auto last = start;
        for (;;) {
            // Read often: changes to a file that come before the last are read
            // merge into one event.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            char events[4096];
            bool changed = false;
            while (::read(fd_, events, sizeof events) > 0) changed = true;
            if (changed) last = std::chrono::steady_clock::now();
            siginfo_t info{};
            if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) break;
        }
        return std::chrono::duration_cast<std::chrono::microseconds>(last - start);
    }

private:
    int fd_;
};

Results Read(const TempDir& dir) { return {ReadFile(dir / "STARMAP2.BIN"), ReadFile(dir / "STARMAP.TXT")}; }

void Put(const TempDir& dir, const std::optional<Results>& results) {
    std::filesystem::remove(dir / "STARMAP2.BIN");
    std::filesystem::remove(dir / "STARMAP.TXT");
    if (!results) return;
    WriteFile(dir / "STARMAP2.BIN", results->mapped);
    WriteFile(dir / "STARMAP.TXT", results->text);
}

// Slot or line k of `file` (size bytes each): as much of it as the file holds.
Bytes Piece(const Bytes& file, size_t k, size_t size) {
    return k * size < file.size() ? file.substr(k * size, size) : Bytes();
}

// The kernel writes a file page by page and lets a SIGKILL end a write between two
// pages, so a slot or line that crosses a 4 KiB boundary can be torn there: its
// bytes up to the boundary from the write, the rest as they were (or missing, at
// the end of the file). Such a piece is not whole, but the next run takes it for
// a missing slot or another star's and writes it again.
constexpr size_t PAGE = 4096;

// piece, found at offset, is one of the wholes, or a torn mix of two of them (or
// of one and the end of the file) split at a page boundary.
bool WholeOrTornAtAPage(const Bytes& piece, size_t offset, size_t size, const std::vector<Bytes>& wholes) {
    for (const Bytes& whole : wholes)
        if (piece == whole) return true;
    const size_t boundary = (offset / PAGE + 1) * PAGE;
    if (boundary >= offset + size) return false;
    const size_t cut = boundary - offset;
    for (const Bytes& head : wholes) {
        if (piece.size() == cut && piece == head.substr(0, cut)) return true;  // the end of the file
        for (const Bytes& tail : wholes) {
            if (piece == head.substr(0, cut) + tail.substr(std::min(cut, tail.size()))) return true;
        }
    }
    return false;
}

// What a killed run may leave: no slot without its line (lines may run ahead of
// the slots), each slot and line as before, as after or a placeholder, or torn at
// a page boundary between two of those. A run whose write came up short (a
// file-size limit) leaves them in step, and may leave any part of one at the end.
void ExpectWholeAndInStep(const Results& now, const std::optional<Results>& before, const Results& after,
                          const std::vector<SynthStar>& stars, const std::string& trial, bool partial_end = false) {
    const size_t slots = now.mapped.size() / 44, lines = now.text.size() / 62;
    if (partial_end) {
        EXPECT_TRUE(lines == slots || lines == slots + 1) << trial << ": " << slots << " slots, " << lines << " lines";
    } else {
        EXPECT_LE(slots, lines) << trial << ": " << slots << " slots, " << lines << " lines";
    }
    for (size_t k = 0; k < stars.size(); ++k) {
        const Bytes slot = Piece(now.mapped, k, 44), line = Piece(now.text, k, 62);
        std::vector<Bytes> slot_wholes = {Piece(after.mapped, k, 44), ZeroSlot()};
        std::vector<Bytes> line_wholes = {Piece(after.text, k, 62), Line(stars[k].name)};
        if (before) {
            slot_wholes.push_back(Piece(before->mapped, k, 44));
            line_wholes.push_back(Piece(before->text, k, 62));
        }
        const bool slot_at_end = (k + 1) * 44 > now.mapped.size(), line_at_end = (k + 1) * 62 > now.text.size();
        if (!slot.empty() && !(partial_end && slot_at_end)) {
            EXPECT_TRUE(WholeOrTornAtAPage(slot, k * 44, 44, slot_wholes)) << trial << ": slot " << k;
        }
        if (!line.empty() && !(partial_end && line_at_end)) {
            EXPECT_TRUE(WholeOrTornAtAPage(line, k * 62, 62, line_wholes)) << trial << ": line " << k;
        }
    }
}

TEST(StarsiftCrashSafety, KilledAtRandomMomentsThenCompletedByTheNextRun) {
    ScanBox box;
    box.x_range = box.y_range = box.z_range = 14;
    const SynthMap map = MakeSyntheticStarMap({box, 900, 300, 30, 7});
    const Bytes map_bytes(map.bytes.begin(), map.bytes.end());

    struct Case {
        const char* label;
        bool after_another_box;  // the results of a run elsewhere are there: placeholders, replaced in place
    };
    std::mt19937 random(1220);
    for (const Case& c : {Case{"no results yet", false}, Case{"placeholders of a run elsewhere", true}}) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        WriteFile(dir / "STARMAP.BIN", map_bytes);
        std::optional<Results> before;
        if (c.after_another_box) {
            ASSERT_EQ(childproc::Run(Starsift(ELSEWHERE, dir.path())).status, 0);
            before = Read(dir);
        }
        // The uninterrupted run: how long it writes, from its first write to its last.
        std::chrono::microseconds writing;
        {
            const WriteWatch watch(dir.path());
            childproc::Started first = childproc::Start(Starsift(BOX, dir.path()));
            ASSERT_TRUE(watch.Wait(std::chrono::seconds(20)));
            writing = watch.UntilLastChange(first.pid);
            ASSERT_EQ(childproc::Finish(first).status, 0);
        }
        const Results after = Read(dir);
        ASSERT_EQ(after.mapped.size(), 44u * map.stars.size());
        ASSERT_NE(std::optional<Results>(after), before);

        // Each kill comes at a random moment of the writing, counted from the run's
        // first write to its last.
        // A kill that finds the run ended or its files final shortens the window
        // to its own moment (a run under less load than the measured one writes
        // faster), down to an eighth of the measured writing.
        long window = writing.count();
        const long shortest = std::max(1L, window / 8);
        // Trials go on until enough kills have caught the writing, so a loaded
        // machine only takes more trials; the bound keeps the test finite. Many
        // are needed: a kill between the two writes of one star is what shows a
        // wrong order of the writes.
        constexpr int ENOUGH = 12;
        constexpr int MAX_TRIALS = 120;
        int caught_halfway = 0;
        for (int trial = 0; trial < MAX_TRIALS && caught_halfway < ENOUGH; ++trial) {
            Put(dir, before);
            const WriteWatch watch(dir.path());
            childproc::Started started = childproc::Start(Starsift(BOX, dir.path()));
            const bool wrote = watch.Wait(std::chrono::seconds(20));
            const long delay = std::uniform_int_distribution<long>(0, window)(random);
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
            childproc::Kill(started);
            const childproc::Result killed = childproc::Finish(started);
            const std::string label =
                "trial " + std::to_string(trial) + ", killed " + std::to_string(delay) + " us after its first write";
            EXPECT_TRUE(wrote) << label;
            const Results now = Read(dir);
            ExpectWholeAndInStep(now, before, after, map.stars, label);
            if (killed.signal == SIGKILL && now != after) ++caught_halfway;
            else window = std::max(shortest, delay);

            const childproc::Result completion = childproc::Run(Starsift(BOX, dir.path()));
            EXPECT_EQ(completion.status, 0) << label;
            EXPECT_TRUE(Read(dir) == after) << label << ": the next run does not complete the files";
        }
        // Enough kills must strike while the files are being written for the test to
        // say anything.
        EXPECT_GE(caught_halfway, ENOUGH);
    }
}

// A run under a file-size limit (setrlimit): the write that crosses it comes up
// short and the run ends with the CANNOT WRITE text of that file and status 1;
// every slot and line before it is whole, and the next run completes the files.
TEST(StarsiftCrashSafety, WriteBeyondAFileSizeLimitThenCompletedByTheNextRun) {
    ScanBox box;
    box.x_range = box.y_range = box.z_range = 14;
    const SynthMap map = MakeSyntheticStarMap({box, 40, 20, 5, 11});
    TempDir dir;
    WriteFile(dir / "STARMAP.BIN", Bytes(map.bytes.begin(), map.bytes.end()));
    ASSERT_EQ(childproc::Run(Starsift(BOX, dir.path())).status, 0);
    const Results after = Read(dir);
    const size_t stars = map.stars.size();

    for (const int64_t limit : {int64_t(0), int64_t(1), int64_t(43), int64_t(62), int64_t(100), int64_t(44 * 20 + 7),
                                int64_t(62 * stars - 1)}) {
        const std::string label = "limit " + std::to_string(limit);
        Put(dir, std::nullopt);
        childproc::Options options = Starsift(BOX, dir.path());
        options.fileSizeLimit = limit;
        const childproc::Result r = childproc::Run(options);
        EXPECT_EQ(r.status, 1) << label;
        EXPECT_TRUE(r.out.ends_with("\nCANNOT WRITE STARMAP.TXT\n") || r.out.ends_with("\nCANNOT WRITE STARMAP2.BIN\n"))
            << label;
        const Results now = Read(dir);
        EXPECT_LE(int64_t(now.text.size()), limit) << label;
        EXPECT_LE(int64_t(now.mapped.size()), limit) << label;
        ExpectWholeAndInStep(now, std::nullopt, after, map.stars, label, true);

        EXPECT_EQ(childproc::Run(Starsift(BOX, dir.path())).status, 0) << label;
        EXPECT_TRUE(Read(dir) == after) << label << ": the next run does not complete the files";
    }
}

}  // namespace
