// The whole program on large star maps, as a process: wall time and peak memory
// (the child's ru_maxrss from wait4) of a first run over no result files and of a
// second run over the first one's results, with the default box of 100 x 100 x 100
// sectors. The maps hold 1, 16 and 67 million star records (67 million is the
// largest a 32-bit data_end can address); one in 32 comes from a sector of the
// box, the others from sectors beyond it on X. Each map is written once, streamed,
// into a folder under the system's temporary folder (67 million stars take about
// 9 GB with their results) and removed after its benchmark.
//   build/bench/starsift_memory_bench --benchmark_filter=/16
// Counters: seconds, peak_rss_mb, bytes_per_star (peak memory over star count),
// floor_s and x_floor: the time of only moving a run's bytes on the same map just
// before the run (the star map read and both result files written, in 1 MiB
// blocks: what a first run must do at least), and the run's time over it; for a
// second run also read_floor_s, all three files only read. Dirty pages are written
// out (sync) before the floor and before the run, so neither pays for the other's.
// FileCallsLargeMap runs the same 1M-star map in process through a file seam that
// counts the calls: writes_per_star and reads_per_star, first and second run.
// STARSIFT_BENCH_PROGRAM names another build of the program to measure instead,
// for a comparison on the same maps under the same load.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "starsift/host/host_file_services.h"
#include "starsift/run/scanner_run.h"
#include "starsift/run/scanner_settings.h"
#include "starsift/search/sector_search.h"
#include "starsift/files/star_map_files.h"

using starsift::BoxOrigin;
using starsift::DATA_END_SIZE;
using starsift::EncodeInt32;
using starsift::EncodeStarRecord;
using starsift::HostFileServices;
using starsift::KIND_LETTER_INDEX;
using starsift::MAP_LINE_SIZE;
using starsift::MAPPED_RECORD_SIZE;
using starsift::RunScanner;
using starsift::RunSettings;
using starsift::ScannerIo;
using starsift::STAR_KIND;
using starsift::STAR_RECORD_SIZE;
using starsift::StarIdentifier;
using starsift::StarPosition;
using starsift::StarRecordBytes;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int64_t MILLION = 1000000;
constexpr uint32_t INSIDE_EVERY = 32;

// Writes a star map of `stars` records to path, streamed in blocks.
bool WriteLargeMap(const std::filesystem::path& path, int64_t stars) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const int64_t data_end = DATA_END_SIZE + stars * STAR_RECORD_SIZE;
    uint8_t head[DATA_END_SIZE];
    EncodeInt32(int32_t(data_end), head);
    bool ok = std::fwrite(head, 1, sizeof head, file) == sizeof head;
    const ScanBox box = RunSettings{}.box;
    const int32_t x0 = BoxOrigin(box.x_origin, box.x_range), y0 = BoxOrigin(box.y_origin, box.y_range),
                  z0 = BoxOrigin(box.z_origin, box.z_range);
    std::mt19937 rng(7);
    std::vector<uint8_t> block;
    for (int64_t n = 0; ok && n < stars; ++n) {
        StarPosition p;
        int32_t X, Y, Z;
        do {
            if (uint32_t(n) % INSIDE_EVERY == 0) {
                X = x0 + int32_t(rng() % 100) * SECTOR_SIZE;
                Y = y0 + int32_t(rng() % 100) * SECTOR_SIZE;
                Z = z0 + int32_t(rng() % 100) * SECTOR_SIZE;
            } else {  // beyond the box on X, around it on Y and Z
                X = 10000000 + int32_t(rng() % 2000) * SECTOR_SIZE;
                Y = y0 + (int32_t(rng() % 4000) - 2000) * SECTOR_SIZE;
                Z = z0 + (int32_t(rng() % 4000) - 2000) * SECTOR_SIZE;
            }
        } while (!PlaceStar(X, Y, Z, p));
        StarRecord record;
        record.star_id = StarIdentifier(p.px, p.py, p.pz);
        char name[32];
        const int length = std::snprintf(name, sizeof name, "Star %lld", static_cast<long long>(n));
        std::memcpy(record.name_field.data(), name, size_t(std::min(length, 20)));
        record.name_field[KIND_LETTER_INDEX] = STAR_KIND;
        const StarRecordBytes bytes = EncodeStarRecord(record);
        block.insert(block.end(), bytes.begin(), bytes.end());
        if (block.size() >= (1u << 20) || n + 1 == stars) {
            ok = std::fwrite(block.data(), 1, block.size(), file) == block.size();
            block.clear();
        }
    }
    return std::fclose(file) == 0 && ok;
}

struct ChildRun {
    int status = -1;
    double seconds = 0.0;
    double peak_mb = 0.0;
};

const char* Program() {
    const char* other = std::getenv("STARSIFT_BENCH_PROGRAM");
    return other != nullptr && *other != 0 ? other : STARSIFT_PROGRAM;
}

// The program on the folder, a key on standard input, output discarded.
ChildRun RunProgram(const std::filesystem::path& folder) {
    ChildRun run;
    const char* program = Program();
    int in[2];
    if (::pipe(in) != 0) return run;
    const Clock::time_point start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(in[0], 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::close(in[1]);
        ::execl(program, program, "--data-dir", folder.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    if (::write(in[1], "k", 1) != 1) {
    }
    ::close(in[1]);
    int wstatus = 0;
    struct rusage usage = {};
    if (pid > 0 && ::wait4(pid, &wstatus, 0, &usage) == pid && WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peak_mb = double(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
    return run;
}

// Reads a file in 1 MiB blocks; false when it cannot.
bool ReadThrough(const std::filesystem::path& path, std::vector<char>& block) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t n;
    while ((n = ::read(fd, block.data(), block.size())) > 0) {
    }
    ::close(fd);
    return n == 0;
}

// Writes `size` bytes to a new file in 1 MiB blocks; false when it cannot.
bool WriteThrough(const std::filesystem::path& path, int64_t size, const std::vector<char>& block) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    for (int64_t done = 0; ok && done < size;) {
        const size_t n = size_t(std::min<int64_t>(int64_t(block.size()), size - done));
        ok = ::write(fd, block.data(), n) == ssize_t(n);
        done += int64_t(n);
    }
    return ::close(fd) == 0 && ok;
}

// The floor of a run over `stars` stars in folder: the time of only moving its
// bytes, in 1 MiB blocks: the star map read and both result files written (beside
// them here, and removed), or, `read_only`, all three files read.
double ByteFloorSeconds(const std::filesystem::path& folder, int64_t stars, bool read_only) {
    std::vector<char> block(size_t(1) << 20, 0);
    ::sync();
    const Clock::time_point start = Clock::now();
    bool ok = ReadThrough(folder / "STARMAP.BIN", block);
    if (read_only) {
        ok = ReadThrough(folder / "STARMAP2.BIN", block) && ReadThrough(folder / "STARMAP.TXT", block) && ok;
    } else {
        ok = WriteThrough(folder / "floor2.bin", stars * MAPPED_RECORD_SIZE, block) &&
             WriteThrough(folder / "floor.txt", stars * MAP_LINE_SIZE, block) && ok;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::filesystem::remove(folder / "floor2.bin");
    std::filesystem::remove(folder / "floor.txt");
    ::sync();
    return ok ? seconds : -1.0;
}

class LargeMapFolder {
public:
    explicit LargeMapFolder(int64_t stars) {
        std::string pattern = (std::filesystem::temp_directory_path() / "starsift-memory-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) dir_ = pattern.c_str();
        ok_ = !dir_.empty() && WriteLargeMap(dir_ / "STARMAP.BIN", stars);
    }
    ~LargeMapFolder() {
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    bool ok() const { return ok_; }
    const std::filesystem::path& dir() const { return dir_; }
    void RemoveResults() const {
        std::filesystem::remove(dir_ / "STARMAP2.BIN");
        std::filesystem::remove(dir_ / "STARMAP.TXT");
    }

private:
    std::filesystem::path dir_;
    bool ok_ = false;
};

// Argument: millions of stars; second argument 0 for the first run, 1 for a
// second run over the first one's results.
void WholeRunLargeMap(benchmark::State& state) {
    const int64_t stars = state.range(0) * MILLION + (state.range(0) == 67 ? 108863 : 0);
    const bool second = state.range(1) != 0;
    const LargeMapFolder folder(stars);
    if (!folder.ok()) {
        state.SkipWithError("cannot write the star map");
        return;
    }
    ChildRun last;
    double seconds = 0.0, peak = 0.0, floor = 0.0, read_floor = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        folder.RemoveResults();
        if (second && RunProgram(folder.dir()).status != 0) {
            state.SkipWithError("the first run failed");
            return;
        }
        floor += ByteFloorSeconds(folder.dir(), stars, false);
        if (second) read_floor += ByteFloorSeconds(folder.dir(), stars, true);
        state.ResumeTiming();
        last = RunProgram(folder.dir());
        state.SetIterationTime(last.seconds);
        if (last.status != 0) {
            state.SkipWithError("the run failed");
            return;
        }
        seconds += last.seconds;
        peak = std::max(peak, last.peak_mb);
    }
    state.counters["seconds"] = seconds / double(state.iterations());
    state.counters["peak_rss_mb"] = peak;
    state.counters["bytes_per_star"] = peak * 1024.0 * 1024.0 / double(stars);
    state.counters["floor_s"] = floor / double(state.iterations());
    state.counters["x_floor"] = seconds / floor;
    if (second) state.counters["read_floor_s"] = read_floor / double(state.iterations());
}
BENCHMARK(WholeRunLargeMap)
    ->ArgNames({"million_stars", "second_run"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({16, 0})
    ->Args({16, 1})
    ->Args({67, 0})
    ->Args({67, 1})
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

// The host's files, counting the calls on the result files.
class CountingFiles : public HostFileServices {
public:
    int64_t writes = 0, reads = 0;
    int64_t WriteAt(Handle file, int64_t offset, const void* buffer, size_t size) override {
        ++writes;
        return HostFileServices::WriteAt(file, offset, buffer, size);
    }
    int64_t ReadAt(Handle file, int64_t offset, void* buffer, size_t size) override {
        ++reads;
        return HostFileServices::ReadAt(file, offset, buffer, size);
    }
};

// Argument: 0 for the first run, 1 for the second.
void FileCallsLargeMap(benchmark::State& state) {
    const int64_t stars = MILLION;
    const bool second = state.range(0) != 0;
    const LargeMapFolder folder(stars);
    if (!folder.ok()) {
        state.SkipWithError("cannot write the star map");
        return;
    }
    CountingFiles counted;
    for (auto _ : state) {
        state.PauseTiming();
        folder.RemoveResults();
        HostFileServices plain;
        std::ostringstream first_console;
        ScannerIo first{plain, first_console, [] {}, {}};
        if (second && RunScanner({}, folder.dir().string(), first) != 0) {
            state.SkipWithError("the first run failed");
            return;
        }
        counted.writes = counted.reads = 0;
        state.ResumeTiming();
        std::ostringstream console;
        ScannerIo io{counted, console, [] {}, {}};
        if (RunScanner({}, folder.dir().string(), io) != 0) {
            state.SkipWithError("the run failed");
            return;
        }
    }
    state.counters["writes"] = double(counted.writes);
    state.counters["writes_per_star"] = double(counted.writes) / double(stars);
    state.counters["reads_per_star"] = double(counted.reads) / double(stars);
}
BENCHMARK(FileCallsLargeMap)->ArgNames({"second_run"})->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
