// The walk in batches: any batch size gives the records, slots and lines of the
// whole report, in order, batch boundaries falling anywhere among stars and
// other records; a read that fails ends the walk and names its file.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "starmap/map_list.h"
#include "starmap/tests/map_fixture.h"

using starmap::ByteSource;
using starmap::ListFormat;
using starmap::ListWriter;
using starmap::MapFiles;
using starmap::MapReport;
using starmap::MapSources;
using starmap::ReadMapReport;
using starmap::ReportRecord;
using starmap::SourcesOf;
using starmap::WalkEnd;
using starmap::WalkMap;

namespace {

using namespace map_fixture;

// Six stars among three other records; slot 4 cut short, line 5 missing.
MapFiles Files() {
    // All six stars share one identifier, so only the name and the place in the file tell them
    // apart.
    const double id = Id(3797120, -4352112, -925018);
    const Bytes map =
        StarMap({Record(id, "A"), Record(1, "x", 'P'), Record(id, "B"), Record(id, "C"), Record(2, "y", 'P'),
                 Record(id, "D"), Record(id, "E"), Record(3, "z", 'Q'), Record(id, "F")});
    // Stars 0 and 3 have found slots, star 1 a placeholder and star 2 a slot with another name;
    // the cut slot of star 4 is added below, and star 5 has none.
    Bytes slots = Slot(3797120, -4352112, -925018, NameBytes("A")) + ZeroSlot() + Slot(1, 2, 3, NameBytes("Q")) +
                  Slot(3797120, -4352112, -925018, NameBytes("D"));
    slots += Slot(5, 6, 7, NameBytes("E")).substr(0, 30);
    Bytes lines = Line("A,3797120,-4352112,-925018") + Line("B") + Line("wrong") + Line("D,3797120,-4352112,-925018") +
                  Line("E").substr(0, 10);
    MapFiles files;
    files.map = ToFile(map);
    files.slots = ToFile(slots);
    files.lines = ToFile(lines);
    return files;
}

// Two reports are compared through their JSON listings. The writer takes the facts first, then the
// records in order, then the tail.
std::string Listed(const MapReport& facts, const std::vector<ReportRecord>& records) {
    std::ostringstream out;
    ListWriter writer(ListFormat::Json, out);
    writer.Head(facts);
    for (const ReportRecord& r : records) writer.Record(r);
    writer.Tail();
    return out.str();
}

TEST(MapWalk, AnyBatchSizeGivesTheWholeReport) {
    const MapFiles files = Files();
    const MapReport whole = ReadMapReport(files);
    ASSERT_EQ(whole.records.size(), 9u);
    ASSERT_EQ(whole.star_count, 6);
    const std::string expected = Listed(whole, whole.records);
    // The map has nine records: 9 takes them in one full batch, 10 and 1000 are larger than the
    // map, and the smaller sizes cut it at different places.
    for (const int64_t batch : {1, 2, 3, 4, 8, 9, 10, 1000}) {
        SCOPED_TRACE(batch);
        MapReport facts;
        std::vector<ReportRecord> records;
        int64_t batches = 0;
        const ByteSource* failed = nullptr;
        const WalkEnd end = WalkMap(
            SourcesOf(files), facts,
            [&](const std::vector<ReportRecord>& b) {
                EXPECT_LE(int64_t(b.size()), batch);
                records.insert(records.end(), b.begin(), b.end());
                ++batches;
                return true;
            },
            failed, batch);
        EXPECT_EQ(end, WalkEnd::Done);
        // Rounds up: batches of 4 give (9 + 3) / 4 = 3. With 3 or 9 the records fill the batches
        // exactly, and no empty batch may follow the last.
        EXPECT_EQ(batches, (9 + batch - 1) / batch);
        EXPECT_EQ(Listed(facts, records), expected);
    }
}

TEST(MapWalk, AFailedReadEndsTheWalkAndNamesItsFile) {
    const MapFiles files = Files();
    struct Case {
        const char* label;
        int file;         // 0 map, 1 slots, 2 lines
        int64_t from;     // reads at or beyond this offset fail
        int64_t records;  // handed over before the failure, in batches of 2
    };
    const Case cases[] = {
        {"the map's data_end", 0, 0, 0},
        {"the map's third batch", 0, 4 + 4 * 32, 4},
        {"the slots of the second batch", 1, 44, 2},
        {"the lines of the third batch", 2, 3 * 62, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MapSources sources = SourcesOf(files);
        ByteSource* file[3] = {&sources.map, &sources.slots, &sources.lines};
        // This has to be a copy, since the member it comes from is replaced below by a function
        // that calls it.
        const auto real = file[c.file]->read;
        const int64_t from = c.from;
        // Only the start of a read counts: one that starts before from goes through even if it
        // runs past it.
        file[c.file]->read = [real, from](int64_t offset, uint8_t* out, int64_t size) -> int64_t {
            return offset >= from ? -1 : real(offset, out, size);
        };
        MapReport facts;
        int64_t handed = 0;
        const ByteSource* failed = nullptr;
        const WalkEnd end = WalkMap(
            sources, facts,
            [&](const std::vector<ReportRecord>& b) {
                handed += int64_t(b.size());
                return true;
            },
            failed, 2);
        EXPECT_EQ(end, WalkEnd::ReadFailed);
        // The address is that of a member of sources, so the walk has to work on the caller's
        // object and not on a copy.
        EXPECT_EQ(failed, file[c.file]);
        EXPECT_EQ(handed, c.records);
    }
}

}  // namespace
