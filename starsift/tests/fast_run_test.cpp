// Whole runs with the fast engine against the same runs star by star with the
// literal engine: the console and both result files byte for byte, over fresh
// files, over the results of earlier runs with other boxes, with a filter, over
// damaged result files, and with stars that share a window, repeat or cannot be
// found at all.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>
#include <limits>

#include "starsift/fast/search_box.h"
#include "starsift/tests/scan_fixture.h"
#include "tools/starmap_synth.h"

using starsift::AxisValue;
using starsift::HostFileServices;
using starsift::MakeSearchBox;
using starsift::RUN_STOPPED;
using starsift::RunScanner;
using starsift::ScannerIo;
using starsift::SearchBox;
using starsift::StarIdentifier;
using starsift::StarPosition;
using starsift::StarSearch;
using starsift::VisitOrder;

namespace {

using namespace scan_fixture;
using Args = std::vector<std::string>;

struct RunCase {
    const char* name;
    Bytes map;
    Bytes mapped_before, text_before;  // empty: no result files
    std::vector<Args> runs;            // one after the other over the same files
    int threads;
    int32_t batch_stars = 0;  // 0: the program's batches
};

Bytes SynthBytes(const ScanBox& box, int32_t inside, int32_t outside, int32_t others, uint32_t seed) {
    const SynthMap map = MakeSyntheticStarMap({box, inside, outside, others, seed});
    return Bytes(map.bytes.begin(), map.bytes.end());
}

// The identifiers of later sectors of a box whose window also holds an earlier
// sector's identifier: the earlier sector must be reported.
std::vector<double> SharedWindowIds(const ScanBox& scan, size_t count) {
    const SearchBox b = MakeSearchBox(scan);
    std::vector<std::pair<double, uint64_t>> all;
    for (uint32_t i = 0; i < b.nx; ++i)
        for (uint32_t j = 0; j < b.ny; ++j)
            for (uint32_t k = 0; k < b.nz; ++k) {
                StarPosition p;
                if (PlaceStar(AxisValue(b.x0, i), AxisValue(b.y0, j), AxisValue(b.z0, k), p))
                    all.push_back({StarIdentifier(p.px, p.py, p.pz), VisitOrder(b, i, j, k)});
            }
    std::sort(all.begin(), all.end());
    std::vector<double> ids;
    for (size_t n = 1; n < all.size() && ids.size() < count; ++n)
        if (all[n].first - all[n - 1].first < ID_SCALE)
            ids.push_back(all[n].second > all[n - 1].second ? all[n].first : all[n - 1].first);
    return ids;
}

std::vector<RunCase> Cases() {
    const ScanBox box_a{1200000, -300000, 800000, 24, 20, 26};
    const Args args_a = {"1200000", "300000", "800000", "24", "20", "26"};
    const Args args_b = {"1400000", "300000", "800000", "24", "20", "26"};
    std::vector<RunCase> cases;
    cases.push_back({"fresh files", SynthBytes(box_a, 40, 40, 10, 1), "", "", {args_a}, 0});
    cases.push_back({"fresh files, one thread", SynthBytes(box_a, 40, 40, 10, 2), "", "", {args_a}, 1});
    // Box B overlaps A: some stars not placed by the first run are found by the
    // second (REPRISE, then IN RANGE in place), the rest stay; a third run
    // repeats the second and changes nothing.
    cases.push_back({"runs with other boxes over earlier results",
                     SynthBytes(box_a, 30, 30, 5, 3),
                     "",
                     "",
                     {args_a, args_b, args_b, args_a},
                     0});
    cases.push_back({"batches of one star", SynthBytes(box_a, 30, 30, 5, 3), "", "", {args_a, args_b}, 0, 1});
    cases.push_back(
        {"batches of seven stars", SynthBytes(box_a, 30, 30, 5, 3), "", "", {args_a, args_b, args_a}, 2, 7});
    cases.push_back({"a filter, then none",
                     SynthBytes(box_a, 30, 30, 5, 4),
                     "",
                     "",
                     {With(args_a, {"M"}), args_a, With(args_a, {"tar", "ve"})},
                     0});
    // Old results: a slot of another star, a partial last slot, fewer lines.
    const SynthMap old = MakeSyntheticStarMap({box_a, 20, 10, 0, 5});
    const Bytes other = Slot(1, 2, 3, "Someone else");
    cases.push_back({"damaged old results",
                     Bytes(old.bytes.begin(), old.bytes.end()),
                     ZeroSlot() + other + ZeroSlot() + Slot(9, 9, 9, old.stars[3].name) + Bytes(30, 'x'),
                     Line("old") + Line("lines"),
                     {args_a, args_a},
                     0});

    // Around the origin: sectors sharing a window, NaN, infinities, a repeated
    // identifier, one exactly on a window edge; as identifiers of star records.
    const ScanBox origin{0, 0, 0, 16, 16, 16};
    std::vector<Bytes> records;
    int32_t n = 0;
    for (double id : SharedWindowIds(origin, 20)) records.push_back(Record(id, "Shared " + std::to_string(++n)));
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (double id : {nan, inf, -inf, ABC_ID, ABC_ID, ABC_ID - ID_SCALE, ABC_ID + ID_SCALE, DENEB_ID, 0.0})
        records.push_back(Record(id, "Odd " + std::to_string(++n)));
    records.push_back(Record(ABC_ID, "Not a star", 'P'));
    cases.push_back({"shared windows and odd identifiers",
                     StarMap(records),
                     "",
                     "",
                     {BOX_A, {"0", "0", "0", "16", "16", "16"}},
                     3});
    return cases;
}

class FastRunTest : public testing::Test {
protected:
    TempDir literal_, fast_;
};

TEST_F(FastRunTest, SameConsoleAndFilesAsStarByStar) {
    for (const RunCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        for (const TempDir* dir : {&literal_, &fast_}) {
            std::filesystem::remove(*dir / "STARMAP2.BIN");
            std::filesystem::remove(*dir / "STARMAP.TXT");
            WriteFile(*dir / "STARMAP.BIN", c.map);
            if (!c.mapped_before.empty()) WriteFile(*dir / "STARMAP2.BIN", c.mapped_before);
            if (!c.text_before.empty()) WriteFile(*dir / "STARMAP.TXT", c.text_before);
        }
        int placed = 0;
        for (size_t r = 0; r < c.runs.size(); ++r) {
            SCOPED_TRACE("run " + std::to_string(r + 1));
            const RunOutput want = RunIn(literal_, c.runs[r], nullptr, SearchSectors);
            HostFileServices files;
            std::ostringstream console;
            ScannerIo io{files, console, [] {}, {}};
            io.threads = c.threads;
            io.batch_stars = c.batch_stars;
            const int status = RunScanner(c.runs[r], fast_.str(), io);
            EXPECT_EQ(status, want.status);
            EXPECT_EQ(console.str(), want.out);
            EXPECT_EQ(ReadFile(fast_ / "STARMAP2.BIN"), ReadFile(literal_ / "STARMAP2.BIN"));
            EXPECT_EQ(ReadFile(fast_ / "STARMAP.TXT"), ReadFile(literal_ / "STARMAP.TXT"));
            for (size_t at = want.out.find(" (IN RANGE)"); at != std::string::npos;
                 at = want.out.find(" (IN RANGE)", at + 1))
                ++placed;
        }
        EXPECT_GT(placed, 0) << "a case that places nothing compares little";
    }
}

}  // namespace

namespace {

// The host's files, with every write to a result file recorded, and a stop
// raised after a given number of writes.
class RecordingFiles : public HostFileServices {
public:
    struct Write {
        bool text;  // STARMAP.TXT, else STARMAP2.BIN
        int64_t offset;
        Bytes bytes;
        int64_t length_before;  // the file's length when it came
    };
    std::vector<Write> writes;
    std::atomic<bool> stop{false};
    size_t stop_after = SIZE_MAX;

    Handle OpenReadWrite(const std::string& path) override { return Note(path, HostFileServices::OpenReadWrite(path)); }
    Handle Create(const std::string& path) override { return Note(path, HostFileServices::Create(path)); }
    int64_t WriteAt(Handle file, int64_t offset, const void* buffer, size_t size) override {
        const int64_t length = Length(file);
        const int64_t n = HostFileServices::WriteAt(file, offset, buffer, size);
        writes.push_back({file == text_, offset, Bytes(static_cast<const char*>(buffer), size), length});
        if (writes.size() >= stop_after) stop = true;
        return n;
    }

private:
    Handle Note(const std::string& path, Handle h) {
        if (path.size() >= 11 && path.compare(path.size() - 11, 11, "STARMAP.TXT") == 0) text_ = h;
        return h;
    }
    Handle text_ = NO_FILE;
};

struct Fixture {
    SynthMap map;
    Args args = {"1200000", "300000", "800000", "24", "20", "26"};
    Fixture() : map(MakeSyntheticStarMap({ScanBox{1200000, -300000, 800000, 24, 20, 26}, 24, 24, 6, 9})) {}
    Bytes MapBytes() const { return Bytes(map.bytes.begin(), map.bytes.end()); }
};

// A clock that stands still: every write waits for the end of its pass.
std::chrono::steady_clock::time_point StoppedClock() { return std::chrono::steady_clock::time_point{}; }

// Over fresh files, each star's line and slot are written once, with the result
// they end with, in a few large writes that append: a group of stars' lines (at
// most 1 MiB of them), then the same stars' slots, then the next group's. Many
// stars, most of them found by a pass that ends at once.
TEST_F(FastRunTest, FreshFilesAreWrittenInLargeWritesLinesBeforeSlots) {
    const ScanBox box{1200000, -300000, 800000, 12, 10, 12};
    const Args args = {"1200000", "300000", "800000", "12", "10", "12"};
    const SynthMap map = MakeSyntheticStarMap({box, 1000, 40000, 100, 9});
    WriteFile(fast_ / "STARMAP.BIN", Bytes(map.bytes.begin(), map.bytes.end()));
    RecordingFiles files;
    std::ostringstream console;
    ScannerIo io{files, console, [] {}, {}};
    io.clock = StoppedClock;
    ASSERT_EQ(RunScanner(args, fast_.str(), io), 0);
    const int64_t n = int64_t(map.stars.size());
    const Bytes final_mapped = ReadFile(fast_ / "STARMAP2.BIN"), final_text = ReadFile(fast_ / "STARMAP.TXT");
    ASSERT_EQ(int64_t(final_text.size()), 62 * n);
    int64_t stars_written = 0;  // the stars whose lines and slots the writes so far cover
    size_t w = 0;
    for (; w + 1 < files.writes.size(); w += 2) {
        const RecordingFiles::Write& lines = files.writes[w];
        const RecordingFiles::Write& slots = files.writes[w + 1];
        ASSERT_TRUE(lines.text);
        ASSERT_FALSE(slots.text);
        EXPECT_LE(lines.bytes.size(), size_t(1) << 20);
        ASSERT_EQ(lines.bytes.size() % 62, 0u);
        const int64_t stars = int64_t(lines.bytes.size() / 62);
        EXPECT_EQ(lines.offset, 62 * stars_written);
        EXPECT_EQ(lines.length_before, lines.offset);
        EXPECT_EQ(slots.offset, 44 * stars_written);
        EXPECT_EQ(slots.length_before, slots.offset);
        EXPECT_EQ(slots.bytes.size(), size_t(44 * stars));
        EXPECT_EQ(lines.bytes, final_text.substr(size_t(lines.offset), lines.bytes.size()));
        EXPECT_EQ(slots.bytes, final_mapped.substr(size_t(slots.offset), slots.bytes.size()));
        stars_written += stars;
    }
    EXPECT_EQ(w, files.writes.size());
    EXPECT_EQ(stars_written, n);
    EXPECT_LE(files.writes.size(), size_t(2 * (62 * n / (1 << 20) + 1)));
    EXPECT_NE(console.str().find("1000 IN RANGE\n"), std::string::npos);
}

// In batches, the stars of a batch are searched and written before the next batch
// is decided: a found star's slot is written while the file reaches no further
// than its batch.
TEST_F(FastRunTest, EachBatchIsSearchedBeforeTheNextIsDecided) {
    const Fixture f;
    WriteFile(fast_ / "STARMAP.BIN", f.MapBytes());
    RecordingFiles files;
    std::ostringstream console;
    ScannerIo io{files, console, [] {}, {}};
    constexpr int64_t BATCH = 10;
    io.batch_stars = int32_t(BATCH);
    ASSERT_EQ(RunScanner(f.args, fast_.str(), io), 0);
    std::set<int64_t> found;
    for (const RecordingFiles::Write& w : files.writes) {
        if (w.text) continue;
        for (size_t at = 0; at + 44 <= w.bytes.size(); at += 44) {
            if (w.bytes.substr(at, 44) == ZeroSlot()) continue;
            const int64_t k = (w.offset + int64_t(at)) / 44;
            EXPECT_LE(w.length_before, 44 * (k / BATCH + 1) * BATCH) << "star " << k << " written after later batches";
            found.insert(k);
        }
    }
    EXPECT_EQ(found.size(), 24u);
}

// Stopped after any write, the run ends without counts (unless nothing was left
// to do), both files hold whole slots and lines in step, each either what the run
// started from or the star's final result, and the console holds whole lines of
// the full run's, in order. A later run completes the files to exactly those of a
// run never stopped. Star by star, the run stops before the next star; the fast
// engine, in batches of six stars here, at its next look at the stop, never
// between a group's lines and its slots.
TEST_F(FastRunTest, StoppedAtAnyWriteLeavesWholeSlotsInStepAndALaterRunCompletes) {
    const Fixture f;
    WriteFile(literal_ / "STARMAP.BIN", f.MapBytes());
    const RunOutput whole = RunIn(literal_, f.args, nullptr, SearchSectors);
    const Bytes final_mapped = ReadFile(literal_ / "STARMAP2.BIN"), final_text = ReadFile(literal_ / "STARMAP.TXT");
    const size_t n = f.map.stars.size();
    const std::string counts = Counts(24, 24, 0, 0);
    ASSERT_EQ(whole.out.substr(whole.out.size() - counts.size()), counts);
    size_t fast_writes = 0;  // the writes of the fast engine's whole run
    {
        WriteFile(fast_ / "STARMAP.BIN", f.MapBytes());
        RecordingFiles files;
        std::ostringstream console;
        ScannerIo io{files, console, [] {}, {}};
        io.threads = 2;
        io.batch_stars = 6;
        ASSERT_EQ(RunScanner(f.args, fast_.str(), io), 0);
        fast_writes = files.writes.size();
        ASSERT_GE(fast_writes, 2 * n / 6);
    }
    for (const bool fast : {true, false})
        for (size_t stop_after : {size_t(1), size_t(2), size_t(3), size_t(7), size_t(17), n, 2 * n - 1}) {
            SCOPED_TRACE("stopped after write " + std::to_string(stop_after) + (fast ? "" : ", star by star"));
            if (fast && stop_after >= fast_writes) continue;
            if (!fast && stop_after >= 2 * n - 1) continue;  // star by star, 2n writes in all: nothing left to stop
            std::filesystem::remove(fast_ / "STARMAP2.BIN");
            std::filesystem::remove(fast_ / "STARMAP.TXT");
            WriteFile(fast_ / "STARMAP.BIN", f.MapBytes());
            RecordingFiles files;
            files.stop_after = stop_after;
            std::ostringstream console;
            ScannerIo io{files, console, [] {}, fast ? StarSearch() : StarSearch(SearchSectors)};
            io.stop = &files.stop;
            io.threads = 2;
            io.batch_stars = 6;
            const int status = RunScanner(f.args, fast_.str(), io);
            // A stop raised by the last batch's writes finds nothing left to stop.
            if (fast && status == 0) {
                EXPECT_GE(stop_after, fast_writes - 2);
                continue;
            }
            ASSERT_EQ(status, RUN_STOPPED);
            const std::string out = console.str();
            EXPECT_EQ(whole.out.compare(0, out.size(), out), 0) << "not a start of the full run's console";
            EXPECT_TRUE(out.size() == Opening().size() || out.back() == '\n');
            EXPECT_LE(out.size(), whole.out.size() - counts.size()) << "no counts after a stop";

            const Bytes mapped = ReadFile(fast_ / "STARMAP2.BIN"), text = ReadFile(fast_ / "STARMAP.TXT");
            ASSERT_EQ(mapped.size() % 44, 0u);
            ASSERT_EQ(text.size() % 62, 0u);
            ASSERT_EQ(mapped.size() / 44, text.size() / 62);
            for (size_t k = 0; k < mapped.size() / 44; ++k) {
                const Bytes slot = mapped.substr(44 * k, 44), line = text.substr(62 * k, 62);
                const bool final_slot = slot == final_mapped.substr(44 * k, 44);
                EXPECT_TRUE(final_slot || slot == ZeroSlot()) << k;
                EXPECT_EQ(line, final_slot ? final_text.substr(62 * k, 62) : Line(f.map.stars[k].name)) << k;
            }

            HostFileServices host;
            std::ostringstream again;
            ScannerIo later{host, again, [] {}, {}};
            EXPECT_EQ(RunScanner(f.args, fast_.str(), later), 0);
            EXPECT_EQ(ReadFile(fast_ / "STARMAP2.BIN"), final_mapped);
            EXPECT_EQ(ReadFile(fast_ / "STARMAP.TXT"), final_text);
        }
}

}  // namespace
