#include "starsift/fast/column_bound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "starsift/fast/placement_column.h"
#include "starsift/search/sector_search.h"

using starsift::BestKernelIsa;
using starsift::BoundColumnBlock;
using starsift::BoundsOf;
using starsift::CandidateRows;
using starsift::ColumnBlock;
using starsift::InWindow;
using starsift::KERNEL_LANES;
using starsift::KernelIsa;
using starsift::MakeMatchWindow;
using starsift::MakePlacementColumn;
using starsift::MatchWindow;
using starsift::PlaceInColumn;
using starsift::PlacementColumn;
using starsift::ProductBounds;
using starsift::RowRanges;
using starsift::StarIdentifier;
using starsift::StarPosition;

namespace {

bool BoundedZ(int32_t Z, double& inv_low, double& inv_high) {
    const int64_t lo = int64_t(Z) - HALF_SECTOR, hi = int64_t(Z) + (OFFSET_MASK - HALF_SECTOR);
    if (lo < INT32_MIN || hi > INT32_MAX || (lo <= 0 && hi >= 0)) return false;
    inv_low = 1.0 / double(lo);
    inv_high = 1.0 / double(hi);
    return true;
}

bool RowListed(const RowRanges& r, uint32_t j) {
    for (int32_t n = 0; n < r.count; ++n)
        if (r.begin[n] <= j && j < r.end[n]) return true;
    return false;
}

// Row j of a column whose row 0 has Y = y0, holding a star with identifier id:
// the bound of every window among star_ids that holds id keeps the row. Returns
// how many windows were checked.
int32_t ExpectRowKept(const PlacementColumn& col, double inv_low, double inv_high, int32_t y0, uint32_t j,
                      uint32_t rows, double id, std::initializer_list<double> star_ids, const std::string& where) {
    const int32_t base = int32_t(uint32_t(y0) + uint32_t(col.py_offset));
    int32_t checked = 0;
    for (double star_id : star_ids) {
        const MatchWindow w = MakeMatchWindow(star_id);
        if (!InWindow(w, id)) continue;
        const RowRanges r = CandidateRows(BoundsOf(w), 1.0 / double(col.px), inv_low, inv_high, base, rows);
        EXPECT_TRUE(RowListed(r, j)) << where << " row " << j << " of " << rows << " id " << id << " window of "
                                     << star_id;
        ++checked;
    }
    return checked;
}

// For sectors anywhere in the 32-bit space, in columns of up to 32767 rows whose
// py wraps or not, the row of the sector is a candidate for its own identifier's
// window and for windows that hold it only at an edge (or collapsed to it). Near
// the origin px * pz is small and the band's corners lie far apart.
TEST(ColumnBound, EveryMatchingRowIsACandidate) {
    std::mt19937 rng(11);
    int32_t checked = 0;
    for (int32_t n = 0; n < 30000; ++n) {
        const uint32_t spread = n % 3 == 0 ? 300000u : (n % 3 == 1 ? 20000000u : 0xFFFFFFFFu);
        const int32_t X = int32_t(rng() % spread - spread / 2), Z = int32_t(rng() % spread - spread / 2);
        const uint32_t rows = n % 2 ? 32767u : 10u + rng() % 200;
        const uint32_t j = rng() % rows;
        const int32_t y0 = int32_t(rng());
        double inv_low, inv_high;
        if (!BoundedZ(Z, inv_low, inv_high)) continue;
        const PlacementColumn col = MakePlacementColumn(X, Z);
        StarPosition p;
        if (!PlaceInColumn(col, int32_t(uint32_t(y0) + j * uint32_t(SECTOR_SIZE)), p)) continue;
        const double id = StarIdentifier(p.px, p.py, p.pz);
        checked += ExpectRowKept(col, inv_low, inv_high, y0, j, rows, id,
                                 {id, std::nextafter(id + ID_SCALE, -INFINITY), id - ID_SCALE * 0.999999},
                                 std::to_string(X) + " " + std::to_string(Z));
    }
    EXPECT_GT(checked, 20000);
}

// Identifiers within a few 1e-5 of 0, where the window is as wide as the
// identifier and its edges give far-apart corners: sectors off the grid with tiny
// px and py, their window straddling 0 or not.
TEST(ColumnBound, TinyIdentifiersKeepTheirRows) {
    std::mt19937 rng(3);
    int32_t checked = 0;
    for (int32_t n = 0; n < 4000; ++n) {
        const int32_t Z = (n % 2 ? 1 : -1) * int32_t(100000 + rng() % 400000);
        double inv_low, inv_high;
        if (!BoundedZ(Z, inv_low, inv_high)) continue;
        // px = r + X - 50000 with r = (X + Z) AND 0x1FFFF: for a wanted px, r must
        // satisfy 2r = px + 50000 + Z modulo 2^17, which needs an even right side.
        int32_t want = int32_t(rng() % 801) - 400;
        if (((want + 50000 + Z) & OFFSET_MASK) % 2 != 0) ++want;
        const int32_t r = ((want + 50000 + Z) & OFFSET_MASK) / 2;
        const int32_t X = want + 50000 - r;
        const PlacementColumn col = MakePlacementColumn(X, Z);
        if (want == 0) continue;
        ASSERT_EQ(col.px, want);
        const int32_t py = (int32_t(rng() % 801) - 400);
        const int32_t Y = py - col.py_offset;
        const uint32_t rows = 10 + rng() % 60, j = rng() % rows;
        const int32_t y0 = int32_t(uint32_t(Y) - j * uint32_t(SECTOR_SIZE));
        StarPosition p;
        if (!PlaceInColumn(col, Y, p)) continue;
        const double id = StarIdentifier(p.px, p.py, p.pz);
        checked += ExpectRowKept(col, inv_low, inv_high, y0, j, rows, id, {id, id + 0.9e-5, id - 0.9e-5, 0.0},
                                 std::to_string(X) + " " + std::to_string(Y) + " " + std::to_string(Z));
    }
    EXPECT_GT(checked, 4000);
}

// The bound leaves few rows: one far star's window never leaves whole columns.
TEST(ColumnBound, LeavesANarrowBand) {
    const double id = 14140.23176190624;
    const ProductBounds q = BoundsOf(MakeMatchWindow(id));
    double inv_low, inv_high;
    ASSERT_TRUE(BoundedZ(-900000, inv_low, inv_high));
    const PlacementColumn col = MakePlacementColumn(3700000, -900000);
    const int32_t base = int32_t(uint32_t(-2000000000) + uint32_t(col.py_offset));
    const RowRanges r = CandidateRows(q, 1.0 / double(col.px), inv_low, inv_high, base, 32767);
    ASSERT_GE(r.count, 1);
    uint32_t rows = 0;
    for (int32_t n = 0; n < r.count; ++n) rows += r.end[n] - r.begin[n];
    // |py| = q / (px * |pz|) with |pz| from 818929 to 950000: a band of about
    // 640000, seven rows of the 32767.
    EXPECT_LE(rows, 8u);
    // The star of sector (3700000, -4400000, -900000) has py -4416870: row 19956.
    EXPECT_EQ((-4416870 - int64_t(base)) % SECTOR_SIZE, 0);
    EXPECT_TRUE(RowListed(r, uint32_t((-4416870 - int64_t(base)) / SECTOR_SIZE)));
}

// The vector form marks exactly the lanes where CandidateRows is not empty.
TEST(ColumnBound, BlockFormsAgreeWithTheScalarBound) {
    std::mt19937 rng(5);
    std::vector<KernelIsa> isas{KernelIsa::Portable};
    if (BestKernelIsa() == KernelIsa::Avx2) isas.push_back(KernelIsa::Avx2);
    std::vector<ProductBounds> stars;
    for (int32_t s = 0; s < 12; ++s) {
        const double id = s % 3 == 0 ? double(int32_t(rng())) * 1e-3 : double(int32_t(rng())) * double(rng() % 5000);
        stars.push_back(BoundsOf(MakeMatchWindow(id)));
    }
    int32_t marked = 0;
    for (int32_t n = 0; n < 3000; ++n) {
        ColumnBlock block;
        const uint32_t spread = n % 2 ? 40000000u : 0xFFFFFFFFu;
        block.X = int32_t(rng() % spread - spread / 2);
        block.Z0 = int32_t(rng() % spread - spread / 2);
        block.y0 = int32_t(rng());
        block.rows = n % 3 ? 32767u : 10u + rng() % 100;
        double inv_low[KERNEL_LANES] = {}, inv_high[KERNEL_LANES] = {};
        for (int32_t l = 0; l < KERNEL_LANES; ++l)
            if (BoundedZ(int32_t(uint32_t(block.Z0) + uint32_t(l) * SECTOR_SIZE), inv_low[l], inv_high[l]))
                block.lanes |= 1u << l;
        block.inv_low = inv_low;
        block.inv_high = inv_high;
        std::vector<uint8_t> want(stars.size(), 0);
        for (int32_t l = 0; l < KERNEL_LANES; ++l) {
            const PlacementColumn col =
                MakePlacementColumn(block.X, int32_t(uint32_t(block.Z0) + uint32_t(l) * SECTOR_SIZE));
            if (!(block.lanes >> l & 1u) || col.px == 0) continue;
            const int32_t base = int32_t(uint32_t(block.y0) + uint32_t(col.py_offset));
            for (size_t s = 0; s < stars.size(); ++s)
                if (CandidateRows(stars[s], 1.0 / double(col.px), inv_low[l], inv_high[l], base, block.rows).count > 0)
                    want[s] |= uint8_t(1u << l);
        }
        for (uint8_t w : want) marked += w != 0;
        for (KernelIsa isa : isas) {
            std::vector<uint8_t> got(stars.size(), 0xAA);
            BoundColumnBlock(isa, block, stars.data(), int32_t(stars.size()), got.data());
            EXPECT_EQ(got, want) << "isa " << int(isa) << " block " << n;
        }
    }
    EXPECT_GT(marked, 100);  // the comparison covers marked lanes, not only empty ones
}

}  // namespace
