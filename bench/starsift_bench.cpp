// The star-map scanner's speed: sectors searched per second on one thread (a
// search that matches nothing visits the whole default box of 100 x 100 x 100
// sectors), and a whole run over 200 synthetic stars, half of them inside the
// default box, starting each time from empty result files. ProgramW1AgainstEmpty
// runs the program as a process over W1 (1000 stars, 500 inside the default box)
// and over a star map without records, alternately, each from no result files:
// w1_ms, empty_ms (medians) and x_empty, their ratio; the empty run is the floor
// of any run (start, usage text, files opened and created, exit).
//   taskset -c 0,1 build/bench/starsift_bench --benchmark_filter=ProgramW1
// STARSIFT_BENCH_PROGRAM names another build of the program to measure instead.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "starsift/host/host_file_services.h"
#include "starsift/run/scanner_run.h"
#include "starsift/run/scanner_settings.h"
#include "testsupport/child_process.h"
#include "tools/starmap_synth.h"

using starsift::HostFileServices;
using starsift::RunScanner;
using starsift::RunSettings;
using starsift::ScannerIo;
using starsift::SearchResult;

namespace {

void SectorSearchWholeBox(benchmark::State& state) {
    const ScanBox box = RunSettings{}.box;
    // Widening the first factor makes the whole product 64-bit: the default box gives 100 * 100 *
    // 100 = 1000000, but 32767 sectors per axis would overflow 32 bits.
    const int64_t sectors = int64_t(box.x_range) * box.y_range * box.z_range;
    for (auto _ : state) {
        // NaN compares unequal to every number, itself included, so no sector's identifier can
        // equal it and end the search early.
        const SearchResult result = SearchSectors(box, std::nan(""));
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * sectors);
    state.SetLabel("items = sectors");
}
BENCHMARK(SectorSearchWholeBox)->Unit(benchmark::kMillisecond);

void WholeRunDefaultBox(benchmark::State& state) {
    SynthOptions options;
    options.box = RunSettings{}.box;
    options.inside = 100;
    options.outside = 100;
    options.others = 0;
    const SynthMap map = MakeSyntheticStarMap(options);

    // mkdtemp overwrites the six X characters in place, so the pattern must be a writable string;
    // dir is taken from it only after the call succeeds.
    std::string pattern = (std::filesystem::temp_directory_path() / "starsift-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("cannot make a work folder");
        return;
    }
    const std::filesystem::path dir = pattern.c_str();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // map before the first run opens it.
    std::ofstream(dir / "STARMAP.BIN", std::ios::binary)
        .write(reinterpret_cast<const char*>(map.bytes.data()), std::streamsize(map.bytes.size()));

    HostFileServices files;
    for (auto _ : state) {
        state.PauseTiming();
        // On the first iteration neither file exists; remove then returns false without throwing.
        std::filesystem::remove(dir / "STARMAP2.BIN");
        std::filesystem::remove(dir / "STARMAP.TXT");
        // A new stream for each run, so the check below cannot match the text of an earlier one.
        std::ostringstream console;
        state.ResumeTiming();
        ScannerIo io{files, console, [] {}, {}};
        const int status = RunScanner({}, dir.string(), io);
        benchmark::DoNotOptimize(status);
        if (status != 0 || console.str().find("100 IN RANGE\n100 OUT OF RANGE\n") == std::string::npos) {
            state.SkipWithError("the run did not place exactly the inside stars");
            // Leaving by break rather than return still reaches remove_all below, so a failed run
            // leaves no folder behind.
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(map.stars.size()));
    state.SetLabel("items = stars");
    std::filesystem::remove_all(dir);
}
BENCHMARK(WholeRunDefaultBox)->Unit(benchmark::kMillisecond);

const char* Program() {
    const char* other = std::getenv("STARSIFT_BENCH_PROGRAM");
    return other != nullptr && *other != 0 ? other : STARSIFT_PROGRAM;
}

// One run of the program over folder, from no result files; its wall time in
// milliseconds, or a negative number when it failed.
double ProgramRunMs(const std::filesystem::path& folder) {
    std::filesystem::remove(folder / "STARMAP2.BIN");
    std::filesystem::remove(folder / "STARMAP.TXT");
    childproc::Options options;
    options.argv = {Program(), "--data-dir", folder.string()};
    options.folder = folder;
    options.input.push_back('k');
    const auto start = std::chrono::steady_clock::now();
    const childproc::Result r = childproc::Run(options, std::chrono::minutes(1));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return r.status == 0 ? ms : -1.0;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void ProgramW1AgainstEmpty(benchmark::State& state) {
    SynthOptions options;
    options.box = RunSettings{}.box;
    options.inside = 500;
    options.outside = 500;
    options.others = 0;
    const SynthMap map = MakeSyntheticStarMap(options);
    std::string pattern = (std::filesystem::temp_directory_path() / "starsift-w1-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("cannot make a work folder");
        return;
    }
    const std::filesystem::path dir = pattern.c_str();
    std::filesystem::create_directories(dir / "w1");
    std::filesystem::create_directories(dir / "empty");
    std::ofstream(dir / "w1" / "STARMAP.BIN", std::ios::binary)
        .write(reinterpret_cast<const char*>(map.bytes.data()), std::streamsize(map.bytes.size()));
    std::ofstream(dir / "empty" / "STARMAP.BIN", std::ios::binary).write("\x04\0\0\0", 4);
    std::vector<double> w1, empty;
    for (auto _ : state) {
        const double a = ProgramRunMs(dir / "w1"), b = ProgramRunMs(dir / "empty");
        if (a < 0 || b < 0) {
            state.SkipWithError("a run failed");
            break;
        }
        w1.push_back(a);
        empty.push_back(b);
        state.SetIterationTime(a / 1000.0);
    }
    std::filesystem::remove_all(dir);
    state.counters["w1_ms"] = Median(w1);
    state.counters["empty_ms"] = Median(empty);
    state.counters["x_empty"] = Median(w1) / Median(empty);
}
BENCHMARK(ProgramW1AgainstEmpty)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
