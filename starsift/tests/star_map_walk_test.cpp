#include "starsift/run/star_map_walk.h"

#include <gtest/gtest.h>

#include <vector>

#include "starsift/tests/scan_fixture.h"

using starsift::FileServices;
using starsift::ForEachStar;
using starsift::HostFileServices;
using starsift::ReadAhead;
using starsift::ResultFile;
using starsift::WalkFiles;

namespace {

using namespace scan_fixture;

// Reads through the window give exactly what plain reads give: records of 32 and
// 44 bytes one after another across window edges, a record cut by the end of the
// file, reads past the end, and jumps back and forth.
TEST(ReadAhead, GivesWhatPlainReadsGive) {
    TempDir dir;
    Bytes content;
    for (int32_t n = 0; n < 150001; ++n) content += char(n * 7 + n / 256);
    WriteFile(dir / "data", content);
    HostFileServices files;
    const FileServices::Handle file = files.OpenReadOnly((dir / "data").string());
    ASSERT_NE(file, FileServices::NO_FILE);
    struct Read {
        int64_t offset;
        size_t size;
    };
    std::vector<Read> reads;
    for (int64_t at = 4; at < 150100; at += 32) reads.push_back({at, 32});
    for (int64_t at = 0; at < 150100; at += 44) reads.push_back({at, 44});
    for (Read r : {Read{65530, 12}, Read{3, 5}, Read{149990, 44}, Read{150001, 44}, Read{200000, 4}, Read{65536, 1},
                   Read{0, 70000}, Read{131068, 8}})
        reads.push_back(r);
    ReadAhead ahead(file);
    for (const Read& r : reads) {
        std::vector<uint8_t> plain(r.size, 0), through(r.size, 0);
        const int64_t want = files.ReadAt(file, r.offset, plain.data(), r.size);
        ASSERT_EQ(ahead.Read(files, r.offset, through.data(), r.size), want) << r.offset << " " << r.size;
        EXPECT_EQ(through, plain) << r.offset << " " << r.size;
    }
    files.Close(file);
}

// A star map whose records run across several windows: every star record is
// visited in order, with its star number, up to data_end.
TEST(ReadAhead, WalksAStarMapLongerThanItsWindow) {
    TempDir dir;
    std::vector<Bytes> records;
    for (int32_t n = 0; n < 5000; ++n)
        records.push_back(Record(n * 0.5, "Star " + std::to_string(n), n % 7 ? 'S' : 'P'));
    WriteFile(dir / "STARMAP.BIN", StarMap(records));
    HostFileServices files;
    ResultFile none;
    WalkFiles w{files, files.OpenReadOnly((dir / "STARMAP.BIN").string()), none, none};
    std::vector<double> ids;
    int64_t expected_k = 0;
    EXPECT_TRUE(ForEachStar(w, [&](const StarRecord& record, int64_t k) {
        EXPECT_EQ(k, expected_k++);
        ids.push_back(record.star_id);
        return true;
    }));
    std::vector<double> want;
    for (int32_t n = 0; n < 5000; ++n)
        if (n % 7) want.push_back(n * 0.5);
    EXPECT_EQ(ids, want);
    files.Close(w.map);
}

}  // namespace
