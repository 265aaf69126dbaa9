/*
 * Checks generated star maps by decoding their bytes and comparing them with the star list
 * returned beside them. Each star is also placed again from its sector, tested against the box by
 * separate arithmetic and looked up with the real sector search. Further tests cover repeatability
 * by seed and a box too small for the stars asked of it.
 */
#include "tools/starmap_synth.h"

#include <gtest/gtest.h>

#include <set>

#include "starsift/files/star_map_files.h"

using starsift::BoxOrigin;
using starsift::DATA_END_SIZE;
using starsift::DecodeInt32;
using starsift::DecodeStarRecord;
using starsift::IsStar;
using starsift::KIND_LETTER_INDEX;
using starsift::NameText;
using starsift::SearchResult;
using starsift::STAR_KIND;
using starsift::STAR_RECORD_SIZE;
using starsift::StarIdentifier;
using starsift::StarPosition;
using starsift::StarRecordBytes;

namespace {

struct Decoded {
    int32_t data_end = 0;
    std::vector<StarRecord> stars, others;
};

// Splits the records by IsStar and keeps file order within each group, so stars[n] can be compared
// with map.stars[n]. An incomplete record at the end is ignored here; the size check in the test
// catches it.
Decoded Decode(const std::vector<uint8_t>& bytes) {
    Decoded d;
    d.data_end = DecodeInt32(bytes.data());
    for (size_t at = DATA_END_SIZE; at + STAR_RECORD_SIZE <= bytes.size(); at += STAR_RECORD_SIZE) {
        StarRecordBytes raw;
        std::copy(bytes.begin() + long(at), bytes.begin() + long(at + STAR_RECORD_SIZE), raw.begin());
        const StarRecord r = DecodeStarRecord(raw);
        (IsStar(r) ? d.stars : d.others).push_back(r);
    }
    return d;
}

// Index of a sector coordinate along an axis of the box, or -1 when outside it.
int64_t AxisIndex(int32_t sector, double centre, int16_t range) {
    // Widened to 64 bits because the difference of two 32-bit coordinates may not fit in 32.
    const int64_t offset = int64_t(sector) - BoxOrigin(centre, range);
    // A coordinate off the sector grid also counts as outside. With range 10, offsets of 0 to 9
    // whole sectors pass and 10 gives -1.
    if (offset % SECTOR_SIZE != 0 || offset < 0 || offset / SECTOR_SIZE >= range) return -1;
    return offset / SECTOR_SIZE;
}

TEST(SyntheticStarMap, RecordsCarryRealIdentifiersInsideAndOutsideTheBox) {
    struct Case {
        ScanBox box;
        int32_t inside, outside, others;
        uint32_t seed;
    };
    // The boxes hold 1000, 1800 and 4000 sectors, all under CHECKED_BOX_SECTORS, so the generator
    // has checked identifiers against the whole box and the search results below can be exact.
    const Case cases[] = {
        {{0, 0, 0, 10, 10, 10}, 20, 20, 7, 1},
        {{3797120, -4352112, -925018, 12, 10, 15}, 30, 10, 0, 99},
        {{-2000000, 5000000, 100000, 10, 40, 10}, 5, 0, 3, 7},
    };
    for (const Case& c : cases) {
        // The seeds differ, so the trace tells which case failed.
        SCOPED_TRACE(c.seed);
        const SynthMap map = MakeSyntheticStarMap({c.box, c.inside, c.outside, c.others, c.seed});
        const Decoded d = Decode(map.bytes);
        ASSERT_EQ(map.bytes.size(), size_t(DATA_END_SIZE + STAR_RECORD_SIZE * (c.inside + c.outside + c.others)));
        EXPECT_EQ(d.data_end, int32_t(map.bytes.size()));
        // Fatal on a mismatch, because the loop below indexes d.stars with positions from
        // map.stars.
        ASSERT_EQ(d.stars.size(), map.stars.size());
        ASSERT_EQ(map.stars.size(), size_t(c.inside + c.outside));
        EXPECT_EQ(d.others.size(), size_t(c.others));

        int inside = 0;
        std::set<std::string> names;
        for (size_t n = 0; n < map.stars.size(); ++n) {
            const SynthStar& s = map.stars[n];
            EXPECT_EQ(NameText(d.stars[n].name_field), s.name);
            EXPECT_LE(s.name.size(), 20u);
            EXPECT_TRUE(names.insert(s.name).second) << s.name;
            // Exact comparison of doubles: the identifier must survive encoding and decoding
            // without rounding.
            EXPECT_EQ(d.stars[n].star_id, s.star_id);

            StarPosition placed;
            ASSERT_TRUE(PlaceStar(s.sector_x, s.sector_y, s.sector_z, placed));
            EXPECT_EQ(placed.px, s.position.px);
            EXPECT_EQ(placed.py, s.position.py);
            EXPECT_EQ(placed.pz, s.position.pz);
            EXPECT_EQ(StarIdentifier(placed.px, placed.py, placed.pz), s.star_id);

            // Worked out from the sector coordinates, not from the generator's own flag, which it
            // then checks.
            const bool in_box = AxisIndex(s.sector_x, c.box.x_origin, c.box.x_range) >= 0 &&
                                AxisIndex(s.sector_y, c.box.y_origin, c.box.y_range) >= 0 &&
                                AxisIndex(s.sector_z, c.box.z_origin, c.box.z_range) >= 0;
            EXPECT_EQ(in_box, s.inside) << s.name;
            inside += s.inside;

            // What a search of the box makes of it.
            const SearchResult found = SearchSectors(c.box, s.star_id);
            EXPECT_EQ(found.search_status, s.inside ? 0 : -1) << s.name;
            if (s.inside) {
                EXPECT_EQ(found.pos_x, s.position.px);
                EXPECT_EQ(found.pos_y, s.position.py);
                EXPECT_EQ(found.pos_z, s.position.pz);
            }
        }
        EXPECT_EQ(inside, c.inside);
        for (const StarRecord& r : d.others) EXPECT_NE(r.name_field[KIND_LETTER_INDEX], STAR_KIND);
    }
}

TEST(SyntheticStarMap, SameSeedSameMap) {
    const SynthOptions a{{0, 0, 0, 10, 10, 10}, 10, 10, 5, 42};
    SynthOptions b = a;
    b.seed = 43;
    // Two separate calls, so state carried over from one to the next would show up as a
    // difference.
    EXPECT_EQ(MakeSyntheticStarMap(a).bytes, MakeSyntheticStarMap(a).bytes);
    EXPECT_NE(MakeSyntheticStarMap(a).bytes, MakeSyntheticStarMap(b).bytes);
}

TEST(SyntheticStarMap, SmallBoxGivesAtMostItsSectors) {
    // A box of 1000 sectors cannot hold 1500 distinct inside stars.
    const SynthMap map = MakeSyntheticStarMap({{0, 0, 0, 10, 10, 10}, 1500, 0, 0, 3});
    EXPECT_LE(map.stars.size(), 1000u);
    // Some sectors may be rejected, and a draw gives up after 1000 attempts: with one free sector
    // left of 1000, it misses that one about 37% of the time. The count can therefore fall a
    // little short of 1000.
    EXPECT_GT(map.stars.size(), 900u);
    std::set<std::tuple<int32_t, int32_t, int32_t>> sectors;
    // Inserting fails on a repeat, so this shows that no sector was used for two inside stars.
    for (const SynthStar& s : map.stars) EXPECT_TRUE(sectors.insert({s.sector_x, s.sector_y, s.sector_z}).second);
}

}  // namespace
