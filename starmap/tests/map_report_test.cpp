/*
 * Tests how the bytes of a star map and its result files become a MapReport: which records are
 * read, which are numbered as stars, and how a star's slot and line are classed. The end of the
 * walk is held against ForEachStar, the scanner's own walk, run over the same bytes through an
 * in-memory file. Further tests lead from a position back to its sector, and from a slot and a
 * name back to the line that belongs to them.
 */
#include "starmap/map_report.h"

#include <gtest/gtest.h>

#include "starmap/tests/map_fixture.h"
#include "starsift/run/star_map_walk.h"

using starmap::KindText;
using starmap::LineState;
using starmap::MapReport;
using starmap::RebuiltLine;
using starmap::ReportRecord;
using starmap::SectorCoords;
using starmap::SectorOf;
using starmap::SlotState;
using starsift::FileServices;
using starsift::ForEachStar;
using starsift::LineBytes;
using starsift::NameField;
using starsift::NameText;
using starsift::ResultFile;
using starsift::StarPosition;
using starsift::WalkFiles;

using namespace map_fixture;

namespace {

// Three stars and two other records; the sector (100000, -200000, 300000) places
// its star at (56784, -247947, 332520).
const Bytes kMap =
    StarMap({Record(Id(56784, -247947, 332520), "Alpha"), Record(8.5, "Gate-1", 'P'),
             Record(Id(-50000, -50000, -50000), "Beta"), Record(0.5, "Gate-2", 'P'), Record(1.0, "Gamma")});

TEST(MapReport, RecordsInFileOrderWithStarsNumbered) {
    const MapReport r = Report(kMap, std::nullopt, std::nullopt);
    ASSERT_EQ(r.records.size(), 5u);
    EXPECT_EQ(r.star_count, 3);
    // Star numbers count stars alone and -1 marks the other records, so record 2, Beta, is star 1.
    const int64_t stars[] = {0, -1, 1, -1, 2};
    for (size_t i = 0; i < 5; ++i) {
        // The four bytes of data_end come first, then records of 32 bytes: record 2 starts at 4 +
        // 32 * 2 = 68.
        EXPECT_EQ(r.records[i].offset, int64_t(4 + 32 * i));
        EXPECT_EQ(r.records[i].star, stars[i]);
    }
    EXPECT_EQ(NameText(r.records[1].record.name_field), "Gate-1");
    EXPECT_EQ(KindText(r.records[1].record), "P");
    EXPECT_FALSE(r.slots_exist);
    // Missing is also the state of a slot beyond the end of a file that is too short; slots_exist
    // tells the two apart.
    EXPECT_EQ(r.records[0].slot.state, SlotState::Missing);
    EXPECT_EQ(r.records[0].line.state, LineState::Missing);
}

TEST(MapReport, WalkEndsAsTheScannersDoes) {
    struct Case {
        const char* what;
        Bytes map;
    };
    // Drops the map's own data_end, so that the cases can put another in front of the same five
    // records.
    const Bytes records = kMap.substr(4);
    // The third record spans bytes 68 to 99, so the data_end 4 + 64 + 5 = 73 falls inside it. The
    // cases don't state which stars should come out: the scanner's walk decides that.
    const Case cases[] = {
        {"data_end 4 with records after it", Le32(4) + records},
        {"data_end inside the third record", Le32(4 + 64 + 5) + records},
        {"data_end beyond the file", Le32(100000) + records + "tail"},
        {"negative data_end", Le32(-1) + records},
        {"file shorter than data_end's four bytes", Bytes("\x10\x00", 2)},
        {"last record cut short", Le32(int32_t(4 + records.size())) + records.substr(0, records.size() - 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MapReport r = Report(c.map, std::nullopt, std::nullopt);
        // The scanner's own walk over the same bytes, through an in-memory file.
        struct MemoryFiles : FileServices {
            Bytes bytes;
            Handle OpenReadOnly(const std::string&) override { return 0; }
            Handle OpenReadWrite(const std::string&) override { return 0; }
            Handle Create(const std::string&) override { return 0; }
            OpenFailure LastOpenFailure() const override { return OpenFailure::None; }
            int64_t ReadAt(Handle, int64_t offset, void* out, size_t size) override {
                // Without this check the unsigned subtraction below would wrap for an offset past
                // the end. A read that runs over the end gives fewer bytes than asked: 32 asked at
                // offset 150 of 164 give 14.
                if (offset >= int64_t(bytes.size())) return 0;
                const size_t n = std::min(size, bytes.size() - size_t(offset));
                std::memcpy(out, bytes.data() + offset, n);
                return int64_t(n);
            }
            int64_t WriteAt(Handle, int64_t, const void*, size_t) override { return -1; }
            int64_t Length(Handle) override { return int64_t(bytes.size()); }
            bool Truncate(Handle, int64_t) override { return false; }
            LockState TryLock(Handle) override { return LockState::Failed; }
            bool StillAt(Handle, const std::string&) override { return true; }
            bool Close(Handle) override { return true; }
            bool Remove(const std::string&) override { return false; }
        } files;
        files.bytes = c.map;
        ResultFile none;
        // 0 is the handle that the open calls above give. The same empty ResultFile fills both
        // result places, as only the map's records are compared.
        WalkFiles walk{files, 0, none, none};
        std::vector<std::string> walked, reported;
        ForEachStar(walk, [&](const StarRecord& record, int64_t) {
            walked.push_back(NameText(record.name_field));
            return true;
        });
        for (const ReportRecord& rec : r.records)
            if (rec.star >= 0) reported.push_back(NameText(rec.record.name_field));
        // Names compared in order also catch a star skipped in one place and taken twice in
        // another, which the count alone would miss.
        EXPECT_EQ(reported, walked);
        EXPECT_EQ(r.star_count, int64_t(walked.size()));
    }
}

TEST(MapReport, SlotAndLineStates) {
    struct Case {
        const char* what;
        Bytes slot, line;  // of the first star, Alpha; the others get none
        SlotState slot_state;
        LineState line_state;
    };
    const Bytes found = Slot(56784, -247947, 332520, "Alpha");
    const Bytes found_line = Line("Alpha,56784,-247947,332520");
    // A line is classed by its own form and name, not by the slot: Alpha,1,2,3 is Found beside a
    // slot with another position. The form is strict, as a plus sign, or spaces in place of CR LF,
    // makes it Other.
    const Case cases[] = {
        {"found", found, found_line, SlotState::Found, LineState::Found},
        {"placeholders", ZeroSlot(), Line("Alpha"), SlotState::Placeholder, LineState::Placeholder},
        {"another star's name", Slot(1, 2, 3, "Beta"), Line("Beta,1,2,3"), SlotState::OtherName, LineState::Other},
        {"damaged slot, damaged line", Bytes(44, '\x07'), Bytes(62, 'x'), SlotState::OtherName, LineState::Other},
        {"found line of another position", found, Line("Alpha,1,2,3"), SlotState::Found, LineState::Found},
        {"found line without CR LF", found, Bytes(62, ' ').replace(0, 26, "Alpha,56784,-247947,332520"),
         SlotState::Found, LineState::Other},
        {"number with a plus sign", found, Line("Alpha,+56784,-247947,332520"), SlotState::Found, LineState::Other},
        {"partial", found.substr(0, 30), found_line.substr(0, 61), SlotState::Partial, LineState::Partial},
        {"missing", "", "", SlotState::Missing, LineState::Missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MapReport r = Report(kMap, c.slot, c.line);
        const ReportRecord& alpha = r.records[0];
        EXPECT_EQ(alpha.slot.state, c.slot_state);
        EXPECT_EQ(alpha.line.state, c.line_state);
        EXPECT_EQ(alpha.slot.bytes_present, int32_t(std::min<size_t>(c.slot.size(), 44)));
        // The slot file holds at most Alpha's slot, so Beta's, which would start at byte 44, is
        // Missing whatever state Alpha's has.
        EXPECT_EQ(r.records[2].slot.state, SlotState::Missing);
        if (c.slot_state == SlotState::Found) {
            EXPECT_EQ(alpha.slot.mapped.pos_y, -247947);
            ASSERT_TRUE(alpha.slot.sector.has_value());
            EXPECT_EQ(alpha.slot.sector->x, 100000);
            EXPECT_EQ(alpha.slot.sector->y, -200000);
            EXPECT_EQ(alpha.slot.sector->z, 300000);
        }
    }
    // The line's position is read from the line itself, sign included, though the slot holds
    // another.
    const MapReport r = Report(kMap, found, Line("Alpha,1,2,-3"));
    EXPECT_EQ(r.records[0].line.position.px, 1);
    EXPECT_EQ(r.records[0].line.position.pz, -3);
}

TEST(MapReport, SectorOfAPosition) {
    struct Case {
        StarPosition p;
        std::optional<SectorCoords> sector;
    };
    // Where a sector is found, each coordinate lies within 50000 of the sector's: 56784 belongs to
    // 100000 and -247947 to -200000. Nearness is not enough, though: z 332521 instead of 332520
    // gives no sector.
    const Case cases[] = {
        {{-50000, -50000, -50000}, SectorCoords{0, 0, 0}},
        {{56784, -247947, 332520}, SectorCoords{100000, -200000, 300000}},
        {{3697488, -4416870, -865835}, SectorCoords{3700000, -4400000, -900000}},
        {{50000, 13744, 77120}, std::nullopt},  // the star of (50000, 0, 0), off the grid
        {{56784, -247947, 332521}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<SectorCoords> s = SectorOf(c.p);
        // Ends the test on a mismatch, so that c.sector holds a value wherever s does below.
        ASSERT_EQ(s.has_value(), c.sector.has_value()) << c.p.px;
        if (s) {
            EXPECT_TRUE(s->x == c.sector->x && s->y == c.sector->y && s->z == c.sector->z) << c.p.px;
        }
    }
}

TEST(MapReport, RebuiltLineIsTheScannersLine) {
    // Alpha gets a found slot, Beta a placeholder and Gamma only ten bytes. The line file is
    // empty, so the rebuilt lines can't have been copied from it.
    const MapReport r = Report(kMap, Slot(56784, -247947, 332520, "Alpha") + ZeroSlot() + Bytes(10, '\0'), "");
    const NameField& alpha = r.records[0].record.name_field;
    const std::optional<LineBytes> found = RebuiltLine(r.records[0].slot, alpha);
    ASSERT_TRUE(found);
    EXPECT_EQ(std::string(found->begin(), found->end()), Line("Alpha,56784,-247947,332520"));
    const std::optional<LineBytes> placeholder = RebuiltLine(r.records[2].slot, r.records[2].record.name_field);
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(std::string(placeholder->begin(), placeholder->end()), Line("Beta"));
    EXPECT_FALSE(RebuiltLine(r.records[4].slot, r.records[4].record.name_field));  // partial slot
}

}  // namespace
