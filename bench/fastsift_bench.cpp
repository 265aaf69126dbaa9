// The fast engine against the literal search, each benchmark with its ratio
// measured in the same run (counter x_literal: how many times faster):
// - W1: 1000 star records, 500 inside the default 100 x 100 x 100 box; the search
//   alone in process (all stars, the same identifiers), and the whole run as a
//   process (usage text, files, search, writes) against the same program built
//   with the literal engine.
// - The sector kernel on one core, sectors per second, against the literal loop
//   on the same box, and its scaling from one thread to all (x_one_thread).
// - The pruned search: one star in a box of 32767 sectors per axis, found and not
//   found, on all processors, against the literal engine's cost per sector times
//   the box's sectors.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "starsift/fast/batch_search.h"
#include "starsift/run/scanner_settings.h"
#include "starsift/fast/search_box.h"
#include "testsupport/child_process.h"
#include "tools/starmap_synth.h"

using starsift::AxisValue;
using starsift::BatchOptions;
using starsift::MakeSearchBox;
using starsift::RunSettings;
using starsift::SearchBox;
using starsift::SearchMethod;
using starsift::SearchResult;
using starsift::SearchSectorsBatch;
using starsift::SectorCount;
using starsift::StarIdentifier;
using starsift::StarPosition;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

const SynthMap& W1() {
    static const SynthMap map = [] {
        SynthOptions options;
        options.box = RunSettings{}.box;
        options.inside = 500;
        options.outside = 500;
        options.others = 0;
        return MakeSyntheticStarMap(options);
    }();
    return map;
}

std::vector<double> W1Identifiers() {
    std::vector<double> ids;
    for (const SynthStar& s : W1().stars) ids.push_back(s.star_id);
    return ids;
}

// The literal search of every W1 star, once per process.
double LiteralW1Seconds() {
    static const double seconds = [] {
        const ScanBox box = RunSettings{}.box;
        const std::vector<double> ids = W1Identifiers();
        const Clock::time_point start = Clock::now();
        int32_t found = 0;
        for (double id : ids) found += SearchSectors(box, id).search_status == 0 ? 1 : 0;
        benchmark::DoNotOptimize(found);
        return Seconds(start);
    }();
    return seconds;
}

void W1Search(benchmark::State& state) {
    const ScanBox box = RunSettings{}.box;
    const std::vector<double> ids = W1Identifiers();
    std::vector<SearchResult> results(ids.size());
    const double literal = LiteralW1Seconds();
    BatchOptions options;
    double fast = 0.0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        SearchSectorsBatch(box, ids.data(), int32_t(ids.size()), results.data(), options);
        fast += Seconds(start);
    }
    int32_t found = 0;
    for (const SearchResult& r : results) found += r.search_status == 0 ? 1 : 0;
    if (found != 500) state.SkipWithError("the fast engine did not find exactly the 500 inside stars");
    state.counters["literal_s"] = literal;
    state.counters["x_literal"] = literal / (fast / double(state.iterations()));
}
BENCHMARK(W1Search)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

// A data folder with W1's star map; each run starts from no result files.
struct RunFolder {
    std::filesystem::path dir;
    RunFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fastsift-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) dir = pattern.c_str();
        std::ofstream(dir / "STARMAP.BIN", std::ios::binary)
            .write(reinterpret_cast<const char*>(W1().bytes.data()), std::streamsize(W1().bytes.size()));
    }
    ~RunFolder() { std::filesystem::remove_all(dir); }

    // One whole run of the program; false unless it placed exactly the inside stars.
    bool Run(const char* program, double& seconds) const {
        std::filesystem::remove(dir / "STARMAP2.BIN");
        std::filesystem::remove(dir / "STARMAP.TXT");
        childproc::Options options;
        options.argv = {program, "--data-dir", dir.string()};
        options.folder = dir;
        options.input.push_back('k');  // the key (assigning "k" trips a GCC 12 -Wrestrict false alarm)
        const Clock::time_point start = Clock::now();
        const childproc::Result r = childproc::Run(options, std::chrono::minutes(10));
        seconds = Seconds(start);
        return r.status == 0 && r.out.find("500 IN RANGE\n500 OUT OF RANGE\n0 ALREADY MAPPED\n") != std::string::npos;
    }
};

void W1WholeRun(benchmark::State& state) {
    static const RunFolder folder;
    static double literal = -1.0;
    if (literal < 0.0 && !folder.Run(STARSIFT_LITERAL_PROGRAM, literal)) {
        state.SkipWithError("the literal program did not place exactly the inside stars");
        return;
    }
    double fast = 0.0;
    for (auto _ : state) {
        double seconds = 0.0;
        if (!folder.Run(STARSIFT_PROGRAM, seconds)) {
            state.SkipWithError("the program did not place exactly the inside stars");
            return;
        }
        fast += seconds;
    }
    state.counters["literal_s"] = literal;
    state.counters["x_literal"] = literal / (fast / double(state.iterations()));
}
BENCHMARK(W1WholeRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

// A box of 400 x 100 x 400 sectors and an identifier no sector of it has.
ScanBox KernelBox() { return ScanBox{3797120, -4352112, -925018, 400, 100, 400}; }
constexpr double KERNEL_ID = 123456.789;

// The literal search's nanoseconds per sector over the kernel box, once per process.
double LiteralNanosecondsPerSector() {
    static const double ns = [] {
        const ScanBox box = KernelBox();
        double best = 1e30;
        for (int round = 0; round < 3; ++round) {
            const Clock::time_point start = Clock::now();
            benchmark::DoNotOptimize(SearchSectors(box, KERNEL_ID));
            best = std::min(best, Seconds(start));
        }
        return best * 1e9 / double(SectorCount(MakeSearchBox(box)));
    }();
    return ns;
}

// A box of 1000 x 100 x 1000 sectors for the scaling: enough work for every thread.
ScanBox ScalingBox() { return ScanBox{3797120, -4352112, -925018, 1000, 100, 1000}; }

// The batched scan for one star that is nowhere in the box, on `threads` threads;
// seconds per whole pass.
double ScanSeconds(int32_t threads, int32_t rounds, const ScanBox& box = KernelBox()) {
    BatchOptions options;
    options.threads = threads;
    options.method = SearchMethod::Scan;
    SearchResult r;
    double best = 1e30;
    for (int32_t round = 0; round < rounds; ++round) {
        const Clock::time_point start = Clock::now();
        SearchSectorsBatch(box, &KERNEL_ID, 1, &r, options);
        best = std::min(best, Seconds(start));
    }
    return best;
}

// Each iteration one literal pass and one fast pass over the same box, so that a
// change of the machine's load between them cannot tilt the ratio; the time
// reported is the fast pass's.
void KernelOneCore(benchmark::State& state) {
    const ScanBox box = KernelBox();
    const double sectors = double(SectorCount(MakeSearchBox(box)));
    double literal = 0.0, fast = 0.0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(SearchSectors(box, KERNEL_ID));
        literal += Seconds(start);
        const double seconds = ScanSeconds(1, 1);
        fast += seconds;
        state.SetIterationTime(seconds);
    }
    const double n = double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(sectors));
    state.SetLabel("items = sectors");
    state.counters["literal_ns_per_sector"] = literal / n * 1e9 / sectors;
    state.counters["ns_per_sector"] = fast / n * 1e9 / sectors;
    state.counters["x_literal"] = literal / fast;
}
BENCHMARK(KernelOneCore)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void KernelScaling(benchmark::State& state) {
    const int32_t threads = int32_t(state.range(0));
    const ScanBox box = ScalingBox();
    const double sectors = double(SectorCount(MakeSearchBox(box)));
    const double one = ScanSeconds(1, 2, box);
    double total = 0.0;
    for (auto _ : state) total += ScanSeconds(threads, 1, box);
    const double seconds = total / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(sectors));
    state.SetLabel("items = sectors");
    state.counters["x_one_thread"] = one / seconds;
}
BENCHMARK(KernelScaling)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10)
    ->DenseRange(1, 4, 1)
    ->Arg(8)
    ->Arg(12)
    ->Arg(int(std::thread::hardware_concurrency()));

// One star of the whole galaxy's box: found (its sector half way along X) or not.
void PrunedGalaxy(benchmark::State& state) {
    const bool found = state.range(0) != 0;
    const ScanBox box{0, 0, 0, 32767, 32767, 32767};
    const SearchBox b = MakeSearchBox(box);
    StarPosition p;
    PlaceStar(AxisValue(b.x0, 16383), AxisValue(b.y0, 12345), AxisValue(b.z0, 23456), p);
    const double id = found ? StarIdentifier(p.px, p.py, p.pz) : StarIdentifier(p.px, p.py, p.pz) * (1 + 1e-7);
    const double literal = LiteralNanosecondsPerSector() * 1e-9 * double(SectorCount(b));
    BatchOptions options;
    double total = 0.0;
    SearchResult r;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        SearchSectorsBatch(box, &id, 1, &r, options);
        total += Seconds(start);
    }
    if ((r.search_status == 0) != found || (found && (r.pos_x != p.px || r.pos_y != p.py || r.pos_z != p.pz)))
        state.SkipWithError("wrong result");
    state.SetLabel(found ? "found" : "not found");
    state.counters["literal_s_estimated"] = literal;
    state.counters["x_literal"] = literal / (total / double(state.iterations()));
}
BENCHMARK(PrunedGalaxy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Arg(1)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
