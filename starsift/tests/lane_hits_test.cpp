/*
 * Checks the column and row-block scans against a brute-force comparison of windows and
 * identifiers. A fixture places the star of each sector in a small box and builds one match window
 * per sector, with NaN where there is no star. The scans take the window index and its filter and
 * append their matches to a vector. The same sectors are then worked out pair by pair with
 * InWindow, and the two sorted lists must be equal for each kernel the machine can run.
 */
#include "starsift/fast/lane_hits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using starsift::AxisValue;
using starsift::BestKernelIsa;
using starsift::BuildWindowIndex;
using starsift::ChunkMatch;
using starsift::FilterOf;
using starsift::IdFilter;
using starsift::InWindow;
using starsift::KernelIsa;
using starsift::LaneTarget;
using starsift::MakeMatchWindow;
using starsift::MakePlacementColumn;
using starsift::MakeSearchBox;
using starsift::MatchWindow;
using starsift::ScanColumn;
using starsift::ScanRowBlock;
using starsift::SearchBox;
using starsift::StarIdentifier;
using starsift::StarPosition;
using starsift::VisitOrder;
using starsift::WindowIndex;

namespace {

// The portable kernel is tested on any machine; AVX2 joins only where BestKernelIsa reports it, so
// the test does not run instructions the processor lacks.
std::vector<KernelIsa> Isas() {
    std::vector<KernelIsa> isas{KernelIsa::Portable};
    if (BestKernelIsa() == KernelIsa::Avx2) isas.push_back(KernelIsa::Avx2);
    return isas;
}

using Pairs = std::vector<std::pair<uint64_t, int32_t>>;  // (visit order, star), sorted

// Sorting removes the order in which a kernel reports its matches, which is not under test.
// Duplicates stay, so a pair recorded twice still fails the comparison.
Pairs Sorted(const std::vector<ChunkMatch>& matches) {
    Pairs p;
    for (const ChunkMatch& m : matches) p.push_back({m.order, m.star});
    std::sort(p.begin(), p.end());
    return p;
}

struct Fixture {
    SearchBox box;
    std::vector<MatchWindow> windows;  // one per sector of the box, star number = visit order
    std::vector<int32_t> stars;
    std::vector<double> ids;  // NaN where the sector holds no star

    Fixture() {
        ScanBox scan;
        scan.x_origin = 5e6;
        scan.y_origin = -7e6;
        scan.z_origin = 3e5;
        scan.x_range = 10;
        scan.y_range = 21;
        scan.z_range = 13;
        box = MakeSearchBox(scan);
        // The nesting has to follow the visit order, Z fastest, because Expected uses an order as
        // an index into ids: sector (1, 2, 3) lands at (1 * 21 + 2) * 13 + 3 = 302.
        for (uint32_t i = 0; i < box.nx; ++i)
            for (uint32_t j = 0; j < box.ny; ++j)
                for (uint32_t k = 0; k < box.nz; ++k) {
                    StarPosition p;
                    const bool star = PlaceStar(AxisValue(box.x0, i), AxisValue(box.y0, j), AxisValue(box.z0, k), p);
                    // A sector without a star still takes a slot, or later star numbers would no
                    // longer equal their sectors' orders.
                    ids.push_back(star ? StarIdentifier(p.px, p.py, p.pz) : NAN);
                    windows.push_back(MakeMatchWindow(star ? ids.back() : NAN));
                    stars.push_back(int32_t(stars.size()));
                }
    }

    // Every (window, sector) pair that matches among the given sectors.
    Pairs Expected(const std::vector<uint64_t>& sectors) const {
        // Tries all windows on each sector, not just the sector's own, since identifiers of
        // different sectors may fall into the same window.
        Pairs want;
        for (uint64_t order : sectors)
            for (int32_t s : stars)
                if (InWindow(windows[size_t(s)], ids[order])) want.push_back({order, s});
        std::sort(want.begin(), want.end());
        return want;
    }
};

// A column stretch of every length from 1 to 20 rows (every tail of the eight
// Y lanes) and row blocks over the last, partly filled block of Z lanes: exactly
// the matching pairs of those sectors are recorded.
TEST(LaneHits, RecordsExactlyTheMatchesOfTheSectorsCovered) {
    const Fixture f;
    const WindowIndex index = BuildWindowIndex(f.windows, f.stars, true);
    const IdFilter filter = FilterOf(index);
    for (KernelIsa isa : Isas()) {
        for (uint32_t begin : {0u, 1u}) {
            for (uint32_t length = 1; begin + length <= f.box.ny; ++length) {
                std::vector<ChunkMatch> got;
                LaneTarget target{&f.box, &f.windows, &index, -1, &got, isa};
                // The column moves with the length: length 14 scans i = 4, k = 1.
                const uint32_t i = length % f.box.nx, k = length % f.box.nz;
                ScanColumn(target, filter, i, k, MakePlacementColumn(AxisValue(f.box.x0, i), AxisValue(f.box.z0, k)),
                           begin, begin + length);
                std::vector<uint64_t> sectors;
                for (uint32_t j = begin; j < begin + length; ++j) sectors.push_back(VisitOrder(f.box, i, j, k));
                EXPECT_EQ(Sorted(got), f.Expected(sectors)) << "isa " << int(isa) << " rows " << begin << "+" << length;
                // Without this lower bound, two empty lists would pass as equal.
                EXPECT_GE(got.size(), sectors.size() - 1);  // every sector but one that holds no star
            }
        }
        for (uint32_t k0 : {0u, 8u}) {
            std::vector<ChunkMatch> got;
            LaneTarget target{&f.box, &f.windows, &index, -1, &got, isa};
            ScanRowBlock(target, filter, 3, 2, 19, k0);
            std::vector<uint64_t> sectors;
            // With 13 sectors along Z, k0 = 8 fills lanes for k = 8 to 12 only; the three lanes
            // past the box must report nothing.
            for (uint32_t j = 2; j < 19; ++j)
                for (uint32_t k = k0; k < std::min(k0 + 8, f.box.nz); ++k)
                    sectors.push_back(VisitOrder(f.box, 3, j, k));
            EXPECT_EQ(Sorted(got), f.Expected(sectors)) << "isa " << int(isa) << " block " << k0;
        }
    }
}

}  // namespace
