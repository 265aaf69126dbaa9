// Runs whose files fail: a result file that cannot be created, a write that fails
// or is cut short, a close that fails; and result files left with a partial last
// slot or line, or with fewer lines than slots.
#include "starsift/run/scanner_run.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "starsift/tests/scan_fixture.h"

using starsift::HostFileServices;
using starsift::StarSearch;

namespace {

using namespace scan_fixture;
using Args = std::vector<std::string>;

// The host's files with faults on request, keeping track of what is open.
class FaultyFiles : public HostFileServices {
public:
    std::string refuse;  // opens and creates of this file fail
    // This file holds no byte from offset cut_at on, as a disk that is full there:
    // a write reaching past it writes the bytes before it and comes up short, or
    // fails when it begins there or later. However the run cuts its writes into
    // calls, the first slot or line that crosses cut_at is the one that fails.
    std::string write_file;
    int64_t cut_at = -1;
    std::string close_fails;  // closed, but reported as failed

    std::map<Handle, std::string> open;  // handles not closed yet

    Handle OpenReadOnly(const std::string& path) override {
        return Track(path, Refused(path) ? NO_FILE : HostFileServices::OpenReadOnly(path));
    }
    Handle OpenReadWrite(const std::string& path) override {
        return Track(path, Refused(path) ? NO_FILE : HostFileServices::OpenReadWrite(path));
    }
    Handle Create(const std::string& path) override {
        return Track(path, Refused(path) ? NO_FILE : HostFileServices::Create(path));
    }
    int64_t WriteAt(Handle file, int64_t offset, const void* buffer, size_t size) override {
        const std::string& name = open.at(file);
        if (name == write_file && cut_at >= 0 && offset + int64_t(size) > cut_at) {
            if (offset >= cut_at) return -1;
            return HostFileServices::WriteAt(file, offset, buffer, size_t(cut_at - offset));
        }
        return HostFileServices::WriteAt(file, offset, buffer, size);
    }
    bool Close(Handle file) override {
        const std::string name = open.at(file);
        open.erase(file);
        return HostFileServices::Close(file) && name != close_fails;
    }

private:
    static std::string Name(const std::string& path) { return std::filesystem::path(path).filename().string(); }
    bool Refused(const std::string& path) const { return Name(path) == refuse; }
    Handle Track(const std::string& path, Handle handle) {
        if (handle != NO_FILE) open[handle] = Name(path);
        return handle;
    }
};

class ScannerFailureTest : public DataFolderTest {
protected:
    // A run through `files`; its console after the opening. Without a search the
    // run uses the fast engine.
    std::string RunWith(FaultyFiles& files, const Args& args, int status, StarSearch search = {}) {
        const RunOutput r = RunIn(dir_, args, &files, std::move(search));
        EXPECT_EQ(r.status, status);
        EXPECT_TRUE(files.open.empty()) << files.open.size() << " files left open";
        return AfterOpening(r);
    }
};

TEST_F(ScannerFailureTest, FailedWriteEndsTheRunWithoutCounts) {
    const std::string fresh = "ABC (IN RANGE)\nDeneb Far (IN RANGE)\nNowhere (OUT OF RANGE)\n" + Counts(2, 1, 0, 0);
    const std::string both_mapped =
        "ABC (ALREADY MAPPED)\nDeneb Far (ALREADY MAPPED)\nNowhere (OUT OF RANGE)\n" + Counts(0, 1, 2, 0);
    struct Case {
        const char* what;
        const char* file;
        int64_t cut_at;
        std::string console;
        Bytes mapped, text;
        std::string repair_console;
    };
    const Case cases[] = {
        // Each star's line is written before its slot; a write cut short at the end
        // of its file is cut back to its start.
        {"first slot refused", "STARMAP2.BIN", 0, "ABC (IN RANGE)\nCANNOT WRITE STARMAP2.BIN\n", "", ABC_LINE, fresh},
        {"first slot cut short", "STARMAP2.BIN", 10, "ABC (IN RANGE)\nCANNOT WRITE STARMAP2.BIN\n", "", ABC_LINE,
         fresh},
        {"second line refused", "STARMAP.TXT", 62, "ABC (IN RANGE)\nDeneb Far (IN RANGE)\nCANNOT WRITE STARMAP.TXT\n",
         ABC_SLOT, ABC_LINE,
         "ABC (ALREADY MAPPED)\nDeneb Far (IN RANGE)\nNowhere (OUT OF RANGE)\n" + Counts(1, 1, 1, 0)},
        {"placeholder slot refused", "STARMAP2.BIN", 88,
         "ABC (IN RANGE)\nDeneb Far (IN RANGE)\nNowhere (OUT OF RANGE)\nCANNOT WRITE STARMAP2.BIN\n",
         ABC_SLOT + DENEB_SLOT, ABC_LINE + DENEB_LINE + Line("Nowhere"), both_mapped},
        {"placeholder line cut short", "STARMAP.TXT", 2 * 62 + 61,
         "ABC (IN RANGE)\nDeneb Far (IN RANGE)\nNowhere (OUT OF RANGE)\nCANNOT WRITE STARMAP.TXT\n",
         ABC_SLOT + DENEB_SLOT, ABC_LINE + DENEB_LINE, both_mapped},
    };
    for (const bool fast : {false, true}) {
        const StarSearch engine = fast ? StarSearch() : StarSearch(SearchSectors);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (fast ? ", fast engine" : ", star by star"));
            RemoveResults();
            SetMap(StarMap({ABC_RECORD, DENEB_RECORD, NOWHERE_RECORD}));
            FaultyFiles files;
            files.write_file = c.file;
            files.cut_at = c.cut_at;
            EXPECT_EQ(RunWith(files, BOX_A, 1, engine), c.console);
            EXPECT_EQ(Mapped(), c.mapped);
            EXPECT_EQ(Text(), c.text);

            // The next run takes a partial last slot or line for the end of its file
            // and writes it whole where it belongs.
            FaultyFiles sound;
            EXPECT_EQ(RunWith(sound, BOX_A, 0, engine), c.repair_console);
            EXPECT_EQ(Mapped(), ABC_SLOT + DENEB_SLOT + ZeroSlot());
            EXPECT_EQ(Text(), ABC_LINE + DENEB_LINE + Line("Nowhere"));
        }
    }
}

TEST_F(ScannerFailureTest, FailedCloseOfAResultFileIsReported) {
    for (const char* file : {"STARMAP2.BIN", "STARMAP.TXT"}) {
        SCOPED_TRACE(file);
        RemoveResults();
        SetMap(StarMap({ABC_RECORD}));
        FaultyFiles files;
        files.close_fails = file;
        EXPECT_EQ(RunWith(files, BOX_A, 1), "ABC (IN RANGE)\nCANNOT WRITE " + std::string(file) + "\n");
        EXPECT_EQ(Mapped(), ABC_SLOT);
        EXPECT_EQ(Text(), ABC_LINE);
    }
    // A failed close of the star map, which is only read, loses nothing.
    FaultyFiles files;
    files.close_fails = "STARMAP.BIN";
    EXPECT_EQ(RunWith(files, BOX_A, 0), "ABC (ALREADY MAPPED)\n" + Counts(0, 0, 1, 0));
}

TEST_F(ScannerFailureTest, ResultFilesThatCannotBeCreated) {
    struct Case {
        const char* what;
        const char* refuse;
        std::optional<Bytes> mapped_before;  // STARMAP2.BIN before the run, if there
        std::string console;
    };
    const Case cases[] = {
        {"STARMAP2.BIN", "STARMAP2.BIN", std::nullopt, "CANNOT CREATE STARMAP2.BIN\n"},
        {"STARMAP.TXT: the STARMAP2.BIN just created is removed", "STARMAP.TXT", std::nullopt,
         "CANNOT CREATE STARMAP.TXT\n"},
        {"STARMAP.TXT: a STARMAP2.BIN that was there stays as it was", "STARMAP.TXT", ABC_SLOT + "tail",
         "CANNOT CREATE STARMAP.TXT\n"},
    };
    SetMap(StarMap({ABC_RECORD}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveResults();
        if (c.mapped_before) WriteFile(dir_ / "STARMAP2.BIN", *c.mapped_before);
        FaultyFiles files;
        files.refuse = c.refuse;
        EXPECT_EQ(RunWith(files, BOX_A, 1), c.console);
        EXPECT_EQ(Exists("STARMAP2.BIN"), c.mapped_before.has_value());
        if (c.mapped_before) {
            EXPECT_EQ(Mapped(), *c.mapped_before);
        }
        EXPECT_FALSE(Exists("STARMAP.TXT"));
    }

    // A folder in the way is neither opened nor replaced.
    RemoveResults();
    std::filesystem::create_directory(dir_ / "STARMAP2.BIN");
    FaultyFiles files;
    EXPECT_EQ(RunWith(files, BOX_A, 1), "CANNOT CREATE STARMAP2.BIN\n");
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "STARMAP2.BIN"));
    EXPECT_FALSE(Exists("STARMAP.TXT"));
}

TEST_F(ScannerFailureTest, PartialAndMissingSlotsAndLines) {
    struct Case {
        const char* what;
        Bytes map, mapped_before, text_before;
        std::string console;
        Bytes mapped, text;
    };
    const Case cases[] = {
        {"partial last slot and line, star found", StarMap({ABC_RECORD, DENEB_RECORD}),
         ABC_SLOT + DENEB_SLOT.substr(0, 20), ABC_LINE + DENEB_LINE.substr(0, 30),
         "ABC (ALREADY MAPPED)\nDeneb Far (IN RANGE)\n" + Counts(1, 0, 1, 0), ABC_SLOT + DENEB_SLOT,
         ABC_LINE + DENEB_LINE},
        {"partial last slot and line, star not found", StarMap({ABC_RECORD, NOWHERE_RECORD}), ABC_SLOT + Bytes(43, 'z'),
         ABC_LINE + Bytes(61, 'z'), "ABC (ALREADY MAPPED)\nNowhere (OUT OF RANGE)\n" + Counts(0, 1, 1, 0),
         ABC_SLOT + ZeroSlot(), ABC_LINE + Line("Nowhere")},
        {"fewer lines than slots: the missing lines are rebuilt", StarMap({ABC_RECORD, DENEB_RECORD, NOWHERE_RECORD}),
         ABC_SLOT + DENEB_SLOT + ZeroSlot(), ABC_LINE,
         "ABC (ALREADY MAPPED)\nDeneb Far (ALREADY MAPPED)\nNowhere (REPRISE) (OUT OF RANGE)\n" + Counts(0, 1, 2, 0),
         ABC_SLOT + DENEB_SLOT + ZeroSlot(), ABC_LINE + DENEB_LINE + Line("Nowhere")},
        {"no lines at all", StarMap({ABC_RECORD, DENEB_RECORD}), ABC_SLOT + DENEB_SLOT, "",
         "ABC (ALREADY MAPPED)\nDeneb Far (ALREADY MAPPED)\n" + Counts(0, 0, 2, 0), ABC_SLOT + DENEB_SLOT,
         ABC_LINE + DENEB_LINE},
        {"more lines than slots: present lines stay", StarMap({NOWHERE_RECORD, ABC_RECORD}), "",
         Line("old one") + Line("old two"), "Nowhere (OUT OF RANGE)\nABC (IN RANGE)\n" + Counts(1, 1, 0, 0),
         ZeroSlot() + ABC_SLOT, Line("old one") + ABC_LINE},
        {"slots and bytes beyond the star map are cut off", StarMap({ABC_RECORD}), ABC_SLOT + DENEB_SLOT + "xyz",
         ABC_LINE + DENEB_LINE + "x", "ABC (ALREADY MAPPED)\n" + Counts(0, 0, 1, 0), ABC_SLOT, ABC_LINE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetMap(c.map);
        SetResults(c.mapped_before, c.text_before);
        FaultyFiles files;
        EXPECT_EQ(RunWith(files, BOX_A, 0), c.console);
        EXPECT_EQ(Mapped(), c.mapped);
        EXPECT_EQ(Text(), c.text);
    }
}

// A finished run leaves both files holding the star map's slots and lines and
// nothing after them, whatever another program appended; a map without star
// records leaves them as they are, and so does a run that ends with a failure.
TEST_F(ScannerFailureTest, BytesPastTheLastStarAreCutOff) {
    const Bytes garbage = "appended by something else\n";
    struct Case {
        const char* what;
        Bytes map, mapped_before, text_before;
        Args args;
        Bytes mapped, text;
    };
    const Case cases[] = {
        {"garbage after whole files", StarMap({ABC_RECORD, NOWHERE_RECORD}), ABC_SLOT + ZeroSlot() + garbage,
         ABC_LINE + Line("Nowhere") + garbage, BOX_A, ABC_SLOT + ZeroSlot(), ABC_LINE + Line("Nowhere")},
        {"garbage in STARMAP.TXT only", StarMap({ABC_RECORD}), ABC_SLOT, ABC_LINE + Line("old line") + "x", BOX_A,
         ABC_SLOT, ABC_LINE},
        {"less than a slot after the last", StarMap({ABC_RECORD}), ABC_SLOT + "z", ABC_LINE + "z", BOX_A, ABC_SLOT,
         ABC_LINE},
        {"a run with a filter", StarMap({ABC_RECORD, NOWHERE_RECORD}), garbage, garbage, With(BOX_A, {"Q"}),
         ZeroSlot() + ZeroSlot(), Line("ABC") + Line("Nowhere")},
        {"a new star found after old garbage", StarMap({DENEB_RECORD}), "", Line("junk") + Line("more junk"), BOX_A,
         DENEB_SLOT, DENEB_LINE},
        {"no star records: nothing changes", StarMap({Record(ABC_ID, "Not a star", 'P')}), ABC_SLOT + garbage, garbage,
         BOX_A, ABC_SLOT + garbage, garbage},
    };
    for (const bool fast : {false, true}) {
        const StarSearch engine = fast ? StarSearch() : StarSearch(SearchSectors);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (fast ? ", fast engine" : ", star by star"));
            SetMap(c.map);
            SetResults(c.mapped_before, c.text_before);
            FaultyFiles files;
            const RunOutput r = RunIn(dir_, c.args, &files, engine);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(Mapped(), c.mapped);
            EXPECT_EQ(Text(), c.text);
            // A second run finds the files as it leaves them.
            FaultyFiles again;
            EXPECT_EQ(RunIn(dir_, c.args, &again, engine).status, 0);
            EXPECT_EQ(Mapped(), c.mapped);
            EXPECT_EQ(Text(), c.text);
        }
        // A run that cannot write its results cuts nothing past them (the line it
        // failed to write, over the partial one there, is cut back to its start).
        SCOPED_TRACE(fast ? "a failed run, fast engine" : "a failed run, star by star");
        SetMap(StarMap({NOWHERE_RECORD, DENEB_RECORD}));
        SetResults(ZeroSlot() + garbage, Line("Nowhere") + garbage);
        FaultyFiles failing;
        failing.write_file = "STARMAP.TXT";
        failing.cut_at = 62;
        EXPECT_EQ(RunIn(dir_, BOX_A, &failing, engine).status, 1);
        EXPECT_EQ(Mapped(), ZeroSlot() + garbage);
        EXPECT_EQ(Text(), Line("Nowhere"));
    }
}

TEST_F(ScannerFailureTest, FilteredStarGetsTheLineThatBelongsToItsSlot) {
    SetMap(StarMap({ABC_RECORD, DENEB_RECORD, NOWHERE_RECORD}));
    SetResults(ABC_SLOT + DENEB_SLOT.substr(0, 43), "");
    FaultyFiles files;
    EXPECT_EQ(RunWith(files, With(BOX_A, {"x"}), 0), Counts(0, 0, 0, 3));
    // The mapped slot keeps its position in the rebuilt line; the others are placeholders.
    EXPECT_EQ(Mapped(), ABC_SLOT + ZeroSlot() + ZeroSlot());
    EXPECT_EQ(Text(), ABC_LINE + Line("Deneb Far") + Line("Nowhere"));
}

}  // namespace
