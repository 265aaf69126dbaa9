// build/starmap on large data folders, as a process: wall time and peak memory
// (the child's ru_maxrss from wait4) of check, list (text, to /dev/null) and a PNG
// chart. Each folder holds a 10 GiB STARMAP.BIN (sparse: no disk space beyond its
// records) whose data_end counts `records` records, the first `stars` of them
// found stars with their slots and lines; the rest are zero bytes, no stars. With
// at most 100000 found stars the chart draws dots, beyond that their density.
//   build/bench/starmap_memory_bench --benchmark_filter=chart
// Counters: seconds, peak_rss_mb.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "starsift/files/star_map_files.h"
#include "starsift/search/sector_search.h"

using starsift::DATA_END_SIZE;
using starsift::EncodeInt32;
using starsift::EncodeMappedRecord;
using starsift::EncodeStarRecord;
using starsift::FoundLine;
using starsift::KIND_LETTER_INDEX;
using starsift::LineBytes;
using starsift::SlotBytes;
using starsift::STAR_KIND;
using starsift::STAR_RECORD_SIZE;
using starsift::StarIdentifier;
using starsift::StarRecordBytes;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int64_t MAP_BYTES = int64_t(10) << 30;

std::string Le(int32_t v) {
    uint8_t b[4];
    EncodeInt32(v, b);
    return std::string(reinterpret_cast<const char*>(b), 4);
}

// The folder for (records, stars), written once per process.
fs::path Folder(int64_t records, int64_t stars) {
    const fs::path folder =
        fs::temp_directory_path() / ("starmap-memory-bench-" + std::to_string(records) + "-" + std::to_string(stars));
    if (fs::exists(folder / "STARMAP.TXT")) return folder;
    fs::create_directories(folder);
    std::string map = Le(int32_t(DATA_END_SIZE + records * STAR_RECORD_SIZE)), slots, lines;
    for (int64_t i = 0; i < stars; ++i) {
        const int32_t x = 3700000 + int32_t(i * 7919 % 2000000), y = -4300000 - int32_t(i * 104729 % 1000000),
                      z = -900000 + int32_t(i * 15485863 % 3000000);
        StarRecord record;
        record.star_id = StarIdentifier(x, y, z);
        const std::string name = "Star" + std::to_string(i);
        std::copy(name.begin(), name.end(), record.name_field.begin());
        record.name_field[KIND_LETTER_INDEX] = STAR_KIND;
        const StarRecordBytes r = EncodeStarRecord(record);
        map.append(reinterpret_cast<const char*>(r.data()), r.size());
        MappedRecord m;
        m.pos_x = x, m.pos_y = y, m.pos_z = z;
        m.name_field = record.name_field;
        const SlotBytes s = EncodeMappedRecord(m);
        slots.append(reinterpret_cast<const char*>(s.data()), s.size());
        const LineBytes l = FoundLine(record.name_field, x, y, z);
        lines.append(reinterpret_cast<const char*>(l.data()), l.size());
    }
    const auto write = [&](const char* name, const std::string& bytes, int64_t length) {
        const int fd = ::open((folder / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool ok =
            ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && ::ftruncate(fd, length) == 0;
        ::close(fd);
        return ok;
    };
    if (!write("STARMAP.BIN", map, MAP_BYTES) || !write("STARMAP2.BIN", slots, int64_t(slots.size())) ||
        !write("STARMAP.TXT", lines, int64_t(lines.size())))
        std::fprintf(stderr, "cannot write %s\n", folder.c_str());
    return folder;
}

// Runs starmap with args, standard output to /dev/null; its peak memory in MiB.
double Run(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {STARMAP_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "starmap %s failed\n", args[2].c_str());
    return double(usage.ru_maxrss) / 1024.0;
}

void Measure(benchmark::State& state, const std::vector<std::string>& command) {
    const fs::path folder = Folder(state.range(0), state.range(1));
    std::vector<std::string> args = {"--data-dir", folder.string()};
    args.insert(args.end(), command.begin(), command.end());
    double peak = 0, seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        peak = Run(args);
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["seconds"] = seconds;
    state.counters["peak_rss_mb"] = peak;
}

void BM_Check(benchmark::State& state) { Measure(state, {"check"}); }
void BM_List(benchmark::State& state) { Measure(state, {"list"}); }
void BM_Chart(benchmark::State& state) {
    const std::string out = (fs::temp_directory_path() / "starmap-memory-bench.png").string();
    Measure(state, {"chart", out, "--names"});
    fs::remove(out);
}

// {records up to data_end, found stars among them}
#define MAPS Args({1000000, 100000})->Args({4000000, 1000000})->Args({67108863, 0})
BENCHMARK(BM_Check)->MAPS->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_List)->MAPS->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chart)->MAPS->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
