// The star-map scanner's speed: sectors searched per second on one thread (a
// search that matches nothing visits the whole default box of 100 x 100 x 100
// sectors), and a whole run over 200 synthetic stars, half of them inside the
// default box, starting each time from empty result files.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "starsift/host/host_file_services.h"
#include "starsift/run/scanner_run.h"
#include "starsift/run/scanner_settings.h"
#include "tools/starmap_synth.h"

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

}  // namespace

BENCHMARK_MAIN();
