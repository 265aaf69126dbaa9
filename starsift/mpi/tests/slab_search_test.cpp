// A search cut into runs of X slabs gives every star the result SearchSectors
// gives for it over the whole box, whatever order the parts finish in; each part
// is the box's own sectors; once every star has a match no further part is
// handed out.
#include "starsift/mpi/slab_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "starsift/fast/search_box.h"

using starsift::AxisValue;
using starsift::BoxPart;
using starsift::MakeSearchBox;
using starsift::SearchBox;
using starsift::SearchResult;
using starsift::SlabBox;
using starsift::SlabSearch;
using starsift::StarIdentifier;
using starsift::StarPosition;

namespace {

TEST(SlabSearch, APartIsTheBoxsOwnSlabs) {
    struct Case {
        ScanBox box;
        int32_t first, slabs;
    };
    // clang-format off
    const Case cases[] = {
        {{0, 0, 0, 10, 10, 10},                       0, 10},
        {{0, 0, 0, 10, 10, 10},                       3, 4},
        {{50000, -4352112, 7, 11, 12, 13},            10, 1},
        {{3797120, -4352112, -925018, 100, 100, 100}, 37, 21},
        {{0, 0, 0, 32767, 32767, 32767},              32766, 1},
        {{2147483647, 0, 0, 30000, 10, 10},           29000, 1000},   // X wraps past 2^31
        {{-2147483648.0, 0, 0, 32767, 10, 10},        0, 32767},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.box.x_origin) + " " + std::to_string(c.box.x_range) + ", slabs " +
                     std::to_string(c.first) + " +" + std::to_string(c.slabs));
        ScanBox part;
        ASSERT_TRUE(SlabBox(c.box, c.first, c.slabs, part));
        const SearchBox whole = MakeSearchBox(c.box), cut = MakeSearchBox(part);
        EXPECT_EQ(cut.x0, whole.x0 + uint32_t(c.first) * uint32_t(SECTOR_SIZE));
        EXPECT_EQ(cut.nx, uint32_t(c.slabs));
        EXPECT_EQ(cut.y0, whole.y0);
        EXPECT_EQ(cut.ny, whole.ny);
        EXPECT_EQ(cut.z0, whole.z0);
        EXPECT_EQ(cut.nz, whole.nz);
    }
    ScanBox part;
    EXPECT_FALSE(SlabBox({0, 0, 0, 10, 10, 10}, 5, 6, part));  // beyond the box
    EXPECT_FALSE(SlabBox({0, 0, 0, 10, 10, 10}, -1, 2, part));
    EXPECT_FALSE(SlabBox({0, 0, 0, 10, 10, 10}, 0, 0, part));
}

// The identifier of the star in sector (i, j, k) of the box, or NaN when it has none.
double StarOf(const ScanBox& box, uint32_t i, uint32_t j, uint32_t k) {
    const SearchBox b = MakeSearchBox(box);
    StarPosition p;
    if (!PlaceStar(AxisValue(b.x0, i), AxisValue(b.y0, j), AxisValue(b.z0, k), p)) return NAN;
    return StarIdentifier(p.px, p.py, p.pz);
}

TEST(SlabSearch, PartsFinishingInAnyOrderGiveTheFirstMatchOfTheWholeBox) {
    const ScanBox box{120000000, -80000000, 50000000, 23, 7, 9};
    std::vector<double> ids;
    for (const auto& [i, j, k] : std::vector<std::array<uint32_t, 3>>{{0, 1, 2}, {22, 6, 8}, {11, 3, 4}, {5, 0, 0}})
        ids.push_back(StarOf(box, i, j, k));
    ids.push_back(ids[2]);  // the same star twice
    ids.push_back(1e9);     // none in the box
    ids.push_back(-0.125);  // the star of sector (0, 0, 0), outside this box
    for (const double id : ids) ASSERT_FALSE(std::isnan(id));
    std::vector<SearchResult> expected;
    for (const double id : ids) expected.push_back(SearchSectors(box, id));

    std::mt19937 random(5);
    for (const int32_t ranks : {1, 2, 3, 8}) {
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(std::to_string(ranks) + " ranks, round " + std::to_string(round));
            SlabSearch plan(box, int32_t(ids.size()), ranks);
            std::vector<BoxPart> out;
            std::vector<int> settled_times(ids.size(), 0);
            std::vector<SearchResult> got(ids.size());
            uint32_t slabs_searched = 0;
            // Parts are handed out while up to `ranks` are out, and finish in any order.
            for (;;) {
                BoxPart part;
                while (int32_t(out.size()) < ranks && plan.NextPart(part)) out.push_back(part);
                if (out.empty()) break;
                const size_t pick = random() % out.size();
                const BoxPart done = out[pick];
                out.erase(out.begin() + long(pick));
                slabs_searched += uint32_t(uint16_t(done.box.x_range));
                std::vector<SearchResult> results;
                for (const int32_t s : done.stars) results.push_back(SearchSectors(done.box, ids[size_t(s)]));
                std::vector<std::pair<int32_t, SearchResult>> settled;
                plan.PartDone(done.index, done.stars, results, settled);
                for (const auto& [s, r] : settled) {
                    ++settled_times[size_t(s)];
                    got[size_t(s)] = r;
                }
            }
            EXPECT_TRUE(plan.AllSettled());
            EXPECT_EQ(plan.SectorsDone(), plan.SectorsTotal());
            EXPECT_LE(slabs_searched, uint32_t(box.x_range));
            for (size_t s = 0; s < ids.size(); ++s) {
                EXPECT_EQ(settled_times[s], 1) << s;
                EXPECT_EQ(got[s].search_status, expected[s].search_status) << s;
                EXPECT_EQ(got[s].pos_x, expected[s].pos_x) << s;
                EXPECT_EQ(got[s].pos_y, expected[s].pos_y) << s;
                EXPECT_EQ(got[s].pos_z, expected[s].pos_z) << s;
            }
        }
    }
}

TEST(SlabSearch, TheMatchOfTheFirstPartWinsAndWaitsForIt) {
    // Every part reports a match for star 0 (its position names the part); star 1
    // never has one. Whatever finishes first, star 0 takes part 0's match, and not
    // before part 0 is done.
    const ScanBox box{0, 0, 0, 200, 10, 10};
    std::mt19937 random(11);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        SlabSearch plan(box, 2, 4);
        std::vector<BoxPart> out;
        BoxPart part;
        while (int32_t(out.size()) < 4 && plan.NextPart(part)) out.push_back(part);
        bool part0_done = false;
        int settled0 = 0, settled1 = 0;
        while (!out.empty()) {
            const size_t pick = random() % out.size();
            const BoxPart done = out[pick];
            out.erase(out.begin() + long(pick));
            part0_done = part0_done || done.index == 0;
            std::vector<SearchResult> results;
            for (const int32_t s : done.stars)
                results.push_back(s == 0 ? SearchResult{0, done.index, 0, 0} : SearchResult{});
            std::vector<std::pair<int32_t, SearchResult>> settled;
            plan.PartDone(done.index, done.stars, results, settled);
            for (const auto& [s, r] : settled) {
                if (s == 0) {
                    ++settled0;
                    EXPECT_TRUE(part0_done);
                    EXPECT_EQ(r.search_status, 0);
                    EXPECT_EQ(r.pos_x, 0);
                } else {
                    ++settled1;
                    EXPECT_EQ(r.search_status, -1);
                }
            }
            while (int32_t(out.size()) < 4 && plan.NextPart(part)) {
                EXPECT_EQ(part.stars, std::vector<int32_t>{1});  // star 0 has its match already
                out.push_back(part);
            }
        }
        EXPECT_EQ(settled0, 1);
        EXPECT_EQ(settled1, 1);
        EXPECT_TRUE(plan.AllSettled());
    }
}

TEST(SlabSearch, NoPartIsHandedOutOnceEveryStarHasAMatch) {
    const ScanBox box{0, 0, 0, 40, 10, 10};
    const std::vector<double> ids = {StarOf(box, 0, 3, 3), StarOf(box, 1, 2, 2)};
    SlabSearch plan(box, 2, 1);
    BoxPart first;
    ASSERT_TRUE(plan.NextPart(first));
    ASSERT_EQ(first.stars, (std::vector<int32_t>{0, 1}));
    ASSERT_LT(uint16_t(first.box.x_range), 40);
    std::vector<SearchResult> results;
    for (const int32_t s : first.stars) results.push_back(SearchSectors(first.box, ids[size_t(s)]));
    std::vector<std::pair<int32_t, SearchResult>> settled;
    plan.PartDone(first.index, first.stars, results, settled);
    EXPECT_EQ(settled.size(), 2u);
    BoxPart next;
    EXPECT_FALSE(plan.NextPart(next));
    EXPECT_TRUE(plan.Exhausted());
    EXPECT_TRUE(plan.AllSettled());
    EXPECT_EQ(plan.SectorsDone(), plan.SectorsTotal());  // the rest needed no search
}

}  // namespace
