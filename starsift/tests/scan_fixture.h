// Helpers for the scanner's tests: a scratch data folder, whole-file reads and
// writes, byte builders for the three file layouts written out independently of
// the code under test, and a run driven in process.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "starsift/host_file_services.h"
#include "starsift/scanner_run.h"

namespace scan_fixture {

using Bytes = std::string;

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "starsift-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot make a scratch folder";
        path_ = pattern.c_str();
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const char* name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

inline Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Bytes Le32(int32_t value) {
    Bytes b(4, '\0');
    for (int i = 0; i < 4; ++i) b[size_t(i)] = char(uint32_t(value) >> (8 * i));
    return b;
}

inline Bytes Le64(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    Bytes b(8, '\0');
    for (int i = 0; i < 8; ++i) b[size_t(i)] = char(bits >> (8 * i));
    return b;
}

// A 24-byte name field: the name, zero bytes, and the kind letter at byte 21
// (unless the name itself reaches that far).
inline Bytes NameBytes(const std::string& name, char kind = 'S') {
    Bytes field(24, '\0');
    field.replace(0, name.size(), name);
    if (name.size() < 22) field[21] = kind;
    return field;
}

// A 32-byte star-map record.
inline Bytes Record(double star_id, const std::string& name, char kind = 'S') {
    return Le64(star_id) + NameBytes(name, kind);
}

// A whole STARMAP.BIN: data_end at the end of the records unless given.
inline Bytes StarMap(const std::vector<Bytes>& records) {
    Bytes body;
    for (const Bytes& r : records) body += r;
    return Le32(int32_t(4 + body.size())) + body;
}

// A found star's 44-byte slot.
inline Bytes Slot(int32_t x, int32_t y, int32_t z, const std::string& name) {
    return Le32(x) + Le32(y) + Le32(z) + Le32(0) + Bytes(4, '\0') + NameBytes(name);
}

inline Bytes ZeroSlot() {
    return Bytes(44, '\0');
}

// A 62-byte line: the text, blanks up to 60 characters, CR LF.
inline Bytes Line(const std::string& text) {
    EXPECT_LE(text.size(), 60u);
    return text + Bytes(60 - text.size(), ' ') + "\r\n";
}

inline const char* const kUsage =
    "USAGE:\n"
    "STARSIFT x_origin y_origin z_origin x_range y_range z_range filter\n"
    "\nwhere:"
    "\n\tx_origin = Vekel X coordinate of the center of the area to scan"
    "\n\ty_origin = Vekel Y coordinate of the center of the area to scan"
    "\n\tz_origin = Vekel Z coordinate of the center of the area to scan"
    "\n\tx_range  = Number of sectors to scan along the X (left-to-right) axis"
    "\n\ty_range  = Number of sectors to scan along the Y (down-to-up) axis"
    "\n\tz_range  = Number of sectors to scan along the Z (south-to-north) axis"
    "\n\tfilter   = optional name filter (beginning of name), default = none\n"
    "\ndefaults:"
    "\n\tSTARSIFT 3797120 4352112 -925018 100 100 100\n"
    "\nexamples:"
    "\n\tSTARSIFT 3500000 4500000 -1000000 400 100 400"
    "\n\tSTARSIFT 0 0 0 200 50 200 Tarvelomindrassa"
    "\n\tSTARSIFT 3500000 4500000 -1000000 400 100 400 F\n"
    "\nimplicit source file:      C:\\QUORIN\\DATA\\STARMAP.BIN"
    "\nimplicit destination file: C:\\QUORIN\\DATA\\STARMAP2.BIN"
    "\nimplicit text output file: C:\\QUORIN\\DATA\\STARMAP.TXT\n"
    "\nAny key to start, CTRL+C to quit...";

// What every run prints before its first record: the usage text, then the line
// break after the key.
inline std::string Opening() {
    return std::string(kUsage) + "\n";
}

inline std::string Counts(int in_range, int out_of_range, int already_mapped, int ignored) {
    return std::to_string(in_range) + " IN RANGE\n" + std::to_string(out_of_range) + " OUT OF RANGE\n" +
           std::to_string(already_mapped) + " ALREADY MAPPED\n" + std::to_string(ignored) + " IGNORED\n";
}

struct RunOutput {
    int status = -1;
    std::string out;
    int keys_waited = 0;
};

// One run in process over the files in `dir`.
inline RunOutput RunIn(const TempDir& dir, const std::vector<std::string>& args, FileServices* files = nullptr,
                       StarSearch search = {}) {
    HostFileServices host;
    std::ostringstream console;
    RunOutput result;
    ScannerIo io{files ? *files : host, console, [&] { ++result.keys_waited; }, std::move(search)};
    result.status = RunScanner(args, dir.str(), io);
    result.out = console.str();
    return result;
}

}  // namespace scan_fixture
