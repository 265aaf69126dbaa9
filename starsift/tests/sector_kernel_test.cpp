/*
 * Checks the lane-block scan against a scalar model computed here from the same columns and
 * filter. Random columns supply the starting values, windows are built around stars that lie in
 * the block, and the hits of each usable instruction set must equal the model's map from step to
 * lanes. A second test uses one known star to check the lane mask. The generator has a fixed seed,
 * so adding or reordering draws changes the blocks and targets that follow.
 */
#include "starsift/fast/sector_kernel.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "starsift/fast/placement_column.h"
#include "starsift/search/sector_search.h"

using starsift::BestKernelIsa;
using starsift::BuildWindowIndex;
using starsift::ColumnPz;
using starsift::DIRECT_WINDOWS_MAX;
using starsift::FilterAccepts;
using starsift::FilterOf;
using starsift::FloatIdentifier;
using starsift::FloatWindow;
using starsift::FloatWindowOf;
using starsift::IdFilter;
using starsift::KERNEL_LANES;
using starsift::KernelIsa;
using starsift::LaneBlock;
using starsift::MakeMatchWindow;
using starsift::MakePlacementColumn;
using starsift::MatchWindow;
using starsift::PlaceInColumn;
using starsift::PlacementColumn;
using starsift::ScaledPx;
using starsift::ScanLaneBlock;
using starsift::StarIdentifier;
using starsift::StarPosition;
using starsift::WindowIndex;

namespace {

using Hits = std::map<int32_t, uint32_t>;  // step -> lanes

// Merges lanes when a step is reported in several calls. Even a call with no lanes creates an
// entry, which makes the comparison fail, so a kernel must stay silent on steps without hits.
void Collect(void* context, int32_t step, uint32_t lanes) { (*static_cast<Hits*>(context))[step] |= lanes; }

// AVX2 is added only where BestKernelIsa reports it, since its instructions would fault on other
// processors. There only the portable kernel is tested.
std::vector<KernelIsa> Isas() {
    std::vector<KernelIsa> isas{KernelIsa::Portable};
    if (BestKernelIsa() == KernelIsa::Avx2) isas.push_back(KernelIsa::Avx2);
    return isas;
}

// Keeps the sectors beside the kernel input made from them. In each lane py equals Y + py_offset
// modulo 2^32, and both advance by py_step, so PyAt and YAt describe the same sector at any step.
struct Block {
    LaneBlock lanes;
    PlacementColumn column[KERNEL_LANES];
    int32_t X[KERNEL_LANES], Y[KERNEL_LANES], Z[KERNEL_LANES];

    // Unsigned arithmetic gives the wrap modulo 2^32; signed overflow would be undefined.
    int32_t PyAt(int32_t l, int32_t t) const {
        return int32_t(uint32_t(lanes.py[l]) + uint32_t(t) * uint32_t(lanes.py_step));
    }
    int32_t YAt(int32_t l, int32_t t) const { return int32_t(uint32_t(Y[l]) + uint32_t(t) * uint32_t(lanes.py_step)); }
};

// Eight columns near the origin, near the wrap or anywhere, lanes stepping one
// sector or eight per step.
Block RandomBlock(std::mt19937& rng, int32_t round) {
    Block b;
    // Every third round keeps X and Z within -1500000 .. 1499999; the others use nearly the whole
    // 32-bit range.
    const uint32_t spread = round % 3 == 0 ? 3000000u : 0xFFFFFFFFu;
    for (int32_t l = 0; l < KERNEL_LANES; ++l) {
        b.X[l] = int32_t(rng() % spread - spread / 2);
        b.Z[l] = int32_t(rng() % spread - spread / 2);
        b.Y[l] = int32_t(rng());
        b.column[l] = MakePlacementColumn(b.X[l], b.Z[l]);
        b.lanes.py[l] = int32_t(uint32_t(b.Y[l]) + uint32_t(b.column[l].py_offset));
        b.lanes.m2[l] = b.column[l].m2;
        b.lanes.pz_offset[l] = b.column[l].pz_offset;
        b.lanes.px_scaled[l] = ScaledPx(b.column[l].px);
    }
    // 0x5B switches on lanes 0, 1, 3, 4 and 6, leaving gaps between active lanes.
    b.lanes.lanes = round % 4 == 1 ? 0x5Bu : 0xFFu;
    b.lanes.py_step = (round % 2 ? KERNEL_LANES : 1) * SECTOR_SIZE;
    b.lanes.steps = 37;
    return b;
}

// The kernel reports, step by step, exactly the lanes where the scalar model of
// it passes the filter (FloatIdentifier of the folded pz, FilterAccepts), with
// windows compared directly and keyed; and so never misses a sector whose star
// lies in a window.
TEST(SectorKernel, ReportsExactlyTheLanesItsFilterPasses) {
    std::mt19937 rng(7);
    int32_t targets_seen = 0;
    for (int32_t round = 0; round < 60; ++round) {
        const Block b = RandomBlock(rng, round);
        std::vector<MatchWindow> windows;
        std::vector<std::pair<int32_t, int32_t>> targets;  // (step, lane)
        // Parity also sets py_step, so three windows go with the eight-sector step and forty with
        // the one-sector step. Both filter kinds are covered only while DIRECT_WINDOWS_MAX is at
        // least 3 and below 40.
        const size_t wanted = round % 2 ? 3 : 40;          // direct or keyed
        while (windows.size() < wanted) {
            // 37 must match the steps set in RandomBlock; a later step would be a target the model
            // never visits.
            const int32_t t = int32_t(rng() % 37), l = int32_t(rng() % KERNEL_LANES);
            StarPosition p;
            // Draws again for a masked lane or a sector without a star, as neither could appear in
            // the model.
            if (!(b.lanes.lanes >> l & 1u) || !PlaceInColumn(b.column[l], b.YAt(l, t), p)) continue;
            windows.push_back(MakeMatchWindow(StarIdentifier(p.px, p.py, p.pz)));
            targets.push_back({t, l});
        }
        std::vector<int32_t> all;
        for (size_t s = 0; s < windows.size(); ++s) all.push_back(int32_t(s));
        const WindowIndex index = BuildWindowIndex(windows, all, true);
        const IdFilter filter = FilterOf(index);
        ASSERT_EQ(filter.bitmap != nullptr, wanted > size_t(DIRECT_WINDOWS_MAX));

        Hits model;
        for (int32_t t = 0; t < b.lanes.steps; ++t)
            for (int32_t l = 0; l < KERNEL_LANES; ++l) {
                const int32_t py = b.PyAt(l, t);
                const float id = FloatIdentifier(b.lanes.px_scaled[l], py, ColumnPz(b.column[l], py));
                if ((b.lanes.lanes >> l & 1u) && FilterAccepts(filter, id)) model[t] |= 1u << l;
            }
        for (const auto& [t, l] : targets) {
            // The window comes from the double identifier but the model tests a float one, so this
            // fails if rounding pushes a real star out of the filter.
            EXPECT_TRUE(model[t] >> l & 1u) << "round " << round;
            ++targets_seen;
        }
        for (KernelIsa isa : Isas()) {
            Hits got;
            ScanLaneBlock(isa, b.lanes, filter, Collect, &got);
            EXPECT_EQ(got, model) << "isa " << int(isa) << " round " << round;
        }
    }
    // Thirty rounds of 40 targets and thirty of 3 make 1290.
    EXPECT_GT(targets_seen, 1000);
}

// Lanes outside block.lanes never reach the sink, and steps whose lanes all fail
// the filter are skipped.
TEST(SectorKernel, MasksLanesAndSkipsRejectedSteps) {
    LaneBlock block;
    const PlacementColumn c = MakePlacementColumn(100000, 300000);
    for (int32_t l = 0; l < KERNEL_LANES; ++l) {
        // The lanes are neighbouring sectors of one column and each step moves on by a full set of
        // lanes, so no sector is visited twice.
        block.py[l] = int32_t(uint32_t(-200000 + l * SECTOR_SIZE) + uint32_t(c.py_offset));
        block.m2[l] = c.m2;
        block.pz_offset[l] = c.pz_offset;
        block.px_scaled[l] = ScaledPx(c.px);
    }
    block.py_step = KERNEL_LANES * SECTOR_SIZE;
    block.steps = 3;
    // The star of (100000, -200000, 300000) sits in lane 0 of step 0 only.
    const FloatWindow w = FloatWindowOf(MakeMatchWindow(-4.68168955240896));
    IdFilter one;
    one.direct_count = 1;
    // The filter only points at the edges, so w must outlive the scans.
    one.direct_low = &w.low;
    one.direct_high = &w.high;
    for (KernelIsa isa : Isas()) {
        // 0xFE clears just the lane that holds the star, so a kernel ignoring the mask would still
        // report it.
        for (uint32_t lanes : {0xFFu, 0xFEu}) {
            block.lanes = lanes;
            Hits got;
            ScanLaneBlock(isa, block, one, Collect, &got);
            const Hits want = (lanes & 1u) ? Hits{{0, 1u}} : Hits{};
            EXPECT_EQ(got, want) << "isa " << int(isa);
        }
    }
}

}  // namespace
