// Every output of build/starmap, byte for byte, on a few data folders: the try-out
// map as a full scan leaves it, the same files damaged in the ways check names,
// and a small map whose names hold what a terminal or a CSV reader must not take
// as their own (control bytes, Latin-1, quotes, commas). list in its three forms,
// check, and the chart in its three formats, with names and a box.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "starmap/tests/map_fixture.h"
#include "starmap/tests/synth_files.h"
#include "testsupport/child_process.h"
#include "testsupport/file_tree.h"
#include "testsupport/golden.h"

using starmap::MapFiles;

namespace fs = std::filesystem;

namespace {

using map_fixture::Bytes;

struct Folder {
    const char* name;
    Bytes map, slots, lines;
};

Bytes Text(const std::vector<uint8_t>& bytes) { return Bytes(bytes.begin(), bytes.end()); }

std::vector<Folder> Folders() {
    const SynthMap map = MakeSyntheticStarMap(synth_files::TryOutOptions());
    const MapFiles scanned = synth_files::ScannedFiles(map);
    Folder clean{"tryout", Text(scanned.map), Text(*scanned.slots), Text(*scanned.lines)};

    Folder damaged = clean;
    damaged.name = "damaged";
    damaged.slots.replace(5 * 44, 44, clean.slots.substr(6 * 44, 44));  // another star's slot
    damaged.slots[12 * 44 + 12] = 3;                                    // a search status
    damaged.slots[13 * 44 + 17] = 1;                                    // reserved bytes
    damaged.lines[3 * 62] = '#';
    damaged.lines += Bytes(62 * 2 + 7, 'x');  // lines after the last star's
    damaged.slots.resize(150 * 44 + 20);      // cut inside star 150's slot

    using map_fixture::Line;
    using map_fixture::Record;
    using map_fixture::Slot;
    using map_fixture::StarMap;
    const double id = map_fixture::Id(3797120, -4352112, -925018);
    Folder odd{"odd-names",
               StarMap({Record(id, "Plain"), Record(1.5, "Gate\x1b[2J", 'P'), Record(id, "Esc\x1b]0;x\x07"),
                        Record(id, "caf\xe9 \"q\",c"), Record(id, "\xc3\xa9t\xc3\xa9\xc2\x9b"),
                        Record(2.5, "k", '\x01'), Record(id, "Tab\there")}),
               Slot(3797120, -4352112, -925018, Bytes("Plain") + Bytes(16, '\0') + "S") +
                   Slot(1, 2, 3, Bytes("Other\n") + Bytes(15, '\0') + "S") + map_fixture::ZeroSlot() +
                   Slot(3797120, -4352112, -925018, Bytes("\xc3\xa9t\xc3\xa9\xc2\x9b") + Bytes(14, '\0') + "S"),
               Line("Plain,3797120,-4352112,-925018") + Line("Esc\x1b]0;x\x07") + Line("caf\xe9 \"q\",c") +
                   Line("\x1b[31mred")};
    return {clean, damaged, odd};
}

childproc::Result Starmap(const fs::path& data, std::vector<std::string> args) {
    childproc::Options o;
    o.argv = {STARMAP_PROGRAM, "--data-dir", data.string()};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.folder = data.parent_path();
    o.environment = {{"QUORIN_DATA_DIR", {}}};
    return childproc::Run(o);
}

TEST(StarmapGolden, EveryOutputByteForByte) {
    for (const Folder& f : Folders()) {
        SCOPED_TRACE(f.name);
        filetree::ScratchFolder box("starmap-golden");
        const fs::path data = box.root / "data";
        filetree::WriteTree(data, {{"STARMAP.BIN", f.map}, {"STARMAP2.BIN", f.slots}, {"STARMAP.TXT", f.lines}});
        const std::string folder = std::string("starmap/tests/golden/") + f.name;
        for (const char* format : {"text", "csv", "json"}) {
            const childproc::Result r = Starmap(data, {"list", "--format", format});
            EXPECT_EQ(r.status, 0) << r.err;
            golden::ExpectMatches(folder, std::string("list.") + format, r.out);
        }
        const childproc::Result check = Starmap(data, {"check"});
        golden::ExpectMatches(folder, "check.txt", check.out + "status " + std::to_string(check.status) + "\n");
        for (const char* chart : {"chart.svg", "chart.png", "chart.html"}) {
            const fs::path out = box.root / chart;
            const childproc::Result r = Starmap(data, {"chart", out.string(), "--names", "--box", "3797120", "4352112",
                                                       "-925018", "100", "100", "100"});
            EXPECT_EQ(r.status, 0) << r.err;
            golden::ExpectMatches(folder, chart, filetree::ReadFile(out));
        }
        const fs::path plane = box.root / "plane.svg";
        const childproc::Result r = Starmap(data, {"chart", plane.string(), "--plane", "yz", "--size", "640", "480"});
        EXPECT_EQ(r.status, 0) << r.err;
        golden::ExpectMatches(folder, "chart-yz.svg", filetree::ReadFile(plane));
    }
}

}  // namespace
