// Helpers for the scanner's tests: a scratch data folder, byte builders for the
// three file layouts written out independently of the code under test, a run
// driven in process and host files whose one write fails.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "starsift/host/host_file_services.h"
#include "starsift/run/scanner_run.h"
#include "starsift/search/sector_search.h"
#include "testsupport/child_process.h"
#include "testsupport/file_tree.h"
#include "testsupport/star_map_bytes.h"

namespace scan_fixture {

using star_map_bytes::Bytes;

// A fresh data folder in the build tree, kept after a failing test.
class TempDir {
public:
    TempDir() : folder_("starsift") {}
    const std::filesystem::path& path() const { return folder_.root; }
    std::string str() const { return folder_.root.string(); }
    std::filesystem::path operator/(const char* name) const { return folder_.root / name; }

private:
    filetree::ScratchFolder folder_;
};

using filetree::ReadFile;
using filetree::WriteFile;

using star_map_bytes::Le32;
using star_map_bytes::Le64;
using star_map_bytes::NameBytes;
using star_map_bytes::Record;
using star_map_bytes::Slot;
using star_map_bytes::StarMap;
using star_map_bytes::ZeroSlot;

// A 62-byte line: the text, blanks up to 60 characters, CR LF.
inline Bytes Line(const std::string& text) {
    EXPECT_LE(text.size(), 60u);
    return text + Bytes(60 - text.size(), ' ') + "\r\n";
}

// The arguments `args`, then `more`.
inline std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

inline const char* const USAGE_TEXT =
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
inline std::string Opening() { return std::string(USAGE_TEXT) + "\n"; }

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
inline RunOutput RunIn(const TempDir& dir, const std::vector<std::string>& args,
                       starsift::FileServices* files = nullptr, starsift::StarSearch search = {}) {
    starsift::HostFileServices host;
    std::ostringstream console;
    RunOutput result;
    starsift::ScannerIo io{files ? *files : host, console, [&] { ++result.keys_waited; }, std::move(search)};
    result.status = starsift::RunScanner(args, dir.str(), io);
    result.out = console.str();
    return result;
}

// build/starsift started in folder with args, a key on standard input and no
// QUORIN_DATA_DIR.
inline childproc::Options Program(const std::vector<std::string>& args, const std::filesystem::path& folder) {
    childproc::Options options;
    options.argv = {STARSIFT_PROGRAM};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.folder = folder;
    options.input = "k";
    options.environment = {{"QUORIN_DATA_DIR", std::nullopt}};
    return options;
}

// Stars with the identifiers of known sectors. Around the origin (BOX_A) ABC and
// Deneb Far are found; Vekel Prime only around its own sector (BOX_B); Nowhere
// has an identifier no star of either box has.
inline const double ABC_ID = -0.125;               // sector (0, 0, 0)
inline const double DENEB_ID = -4.68168955240896;  // sector (100000, -200000, 300000)
inline const double VEKEL_ID = 14140.23176190624;  // sector (3700000, -4400000, -900000)
inline const double NOWHERE_ID = 1e9;
inline const std::vector<std::string> BOX_A = {"0", "0", "0", "10", "10", "10"};
inline const std::vector<std::string> BOX_B = {"3700000", "4400000", "-900000", "10", "10", "10"};

inline const Bytes ABC_RECORD = Record(ABC_ID, "ABC");
inline const Bytes DENEB_RECORD = Record(DENEB_ID, "Deneb Far");
inline const Bytes VEKEL_RECORD = Record(VEKEL_ID, "Vekel Prime");
inline const Bytes NOWHERE_RECORD = Record(NOWHERE_ID, "Nowhere");

inline const Bytes ABC_SLOT = Slot(-50000, -50000, -50000, "ABC");
inline const Bytes DENEB_SLOT = Slot(56784, -247947, 332520, "Deneb Far");
inline const Bytes VEKEL_SLOT = Slot(3697488, -4416870, -865835, "Vekel Prime");
inline const Bytes ABC_LINE = Line("ABC,-50000,-50000,-50000");
inline const Bytes DENEB_LINE = Line("Deneb Far,56784,-247947,332520");
inline const Bytes VEKEL_LINE = Line("Vekel Prime,3697488,-4416870,-865835");

// The host's files with one write failing: the first that reaches the byte at
// `offset` in `file` (a slot or line that begins there, alone or within a longer
// run), which writes its bytes before that one and `keeps` more (-1: none), and
// reports the failure, as a disk failing half way.
class FailingWrite : public starsift::HostFileServices {
public:
    std::string file;
    int64_t offset = 0;
    int64_t keeps = -1;

    Handle OpenReadWrite(const std::string& path) override {
        return Track(path, HostFileServices::OpenReadWrite(path));
    }
    Handle Create(const std::string& path) override { return Track(path, HostFileServices::Create(path)); }
    int64_t WriteAt(Handle handle, int64_t at, const void* buffer, size_t size) override {
        if (handle == failing_ && at <= offset && offset < at + int64_t(size) && !failed_) {
            failed_ = true;
            const int64_t written = offset - at + std::max<int64_t>(keeps, 0);
            if (written > 0) HostFileServices::WriteAt(handle, at, buffer, size_t(written));
            return written > 0 ? written : -1;
        }
        return HostFileServices::WriteAt(handle, at, buffer, size);
    }

private:
    Handle Track(const std::string& path, Handle handle) {
        if (std::filesystem::path(path).filename() == file) failing_ = handle;
        return handle;
    }
    Handle failing_ = NO_FILE;
    bool failed_ = false;
};

// A test with its own data folder and the three files in it.
class DataFolderTest : public testing::Test {
protected:
    void SetMap(const Bytes& bytes) { WriteFile(dir_ / "STARMAP.BIN", bytes); }
    void SetResults(const Bytes& mapped, const Bytes& text) {
        WriteFile(dir_ / "STARMAP2.BIN", mapped);
        WriteFile(dir_ / "STARMAP.TXT", text);
    }
    void RemoveResults() {
        std::filesystem::remove(dir_ / "STARMAP2.BIN");
        std::filesystem::remove(dir_ / "STARMAP.TXT");
    }
    Bytes Mapped() const { return ReadFile(dir_ / "STARMAP2.BIN"); }
    Bytes Text() const { return ReadFile(dir_ / "STARMAP.TXT"); }
    bool Exists(const char* name) const { return std::filesystem::exists(dir_ / name); }

    // The console of a run after the opening, which must be there.
    static std::string AfterOpening(const RunOutput& r) {
        EXPECT_EQ(r.keys_waited, 1);
        EXPECT_EQ(r.out.substr(0, Opening().size()), Opening());
        return r.out.substr(std::min(r.out.size(), Opening().size()));
    }

    // A run over BOX_A, in the fast engine or star by star, whose write at
    // `offset` in `file` fails after `keeps` more bytes (FailingWrite): it ends
    // with status 1, prints `console` after the opening and leaves `mapped` and
    // `text` in the result files.
    void ExpectFailedWrite(const char* file, int64_t offset, int64_t keeps, bool fast, const std::string& console,
                           const Bytes& mapped, const Bytes& text) {
        FailingWrite files;
        files.file = file;
        files.offset = offset;
        files.keeps = keeps;
        const RunOutput r =
            RunIn(dir_, BOX_A, &files, fast ? starsift::StarSearch() : starsift::StarSearch(SearchSectors));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(AfterOpening(r), console);
        EXPECT_EQ(Mapped(), mapped);
        EXPECT_EQ(Text(), text);
    }

    TempDir dir_;
};

}  // namespace scan_fixture
