/*
 * Fills LaneBlocks with starting values for up to eight sectors per step, runs the sector kernel
 * over them and turns each reported lane bit back into sector indices. Both scans pass RecordHits
 * as the callback and describe their layout through the strides in HitContext. A report only
 * nominates a sector: RecordHits computes the identifier itself before it appends a match. The
 * context lives on the scan's stack, so its pointer is good only during the ScanLaneBlock call.
 */
#include "starsift/fast/lane_hits.h"

namespace starsift {

namespace {

struct HitContext {
    const LaneTarget* target;
    uint32_t i, j0, k0;
    // A row block uses strides 1, 0, 1, so step 3 of lane 5 is row j0 + 3 at k0 + 5; a column uses
    // 8, 1, 0, so the same pair is row j0 + 29 at k0.
    uint32_t j_per_step, j_per_lane, k_per_lane;
};

void RecordHits(void* context, int32_t step, uint32_t lanes) {
    const HitContext& c = *static_cast<const HitContext*>(context);
    const LaneTarget& t = *c.target;
    const SearchBox& b = *t.box;
    for (uint32_t l = 0; l < uint32_t(KERNEL_LANES); ++l) {
        if (!(lanes >> l & 1u)) continue;
        const uint32_t j = c.j0 + uint32_t(step) * c.j_per_step + l * c.j_per_lane;
        const uint32_t k = c.k0 + l * c.k_per_lane;
        StarPosition p;
        if (!PlaceStar(AxisValue(b.x0, c.i), AxisValue(b.y0, j), AxisValue(b.z0, k), p)) continue;
        const double id = StarIdentifier(p.px, p.py, p.pz);
        const uint64_t order = VisitOrder(b, c.i, j, k);
        auto test = [&](int32_t star) {
            if (InWindow((*t.windows)[star], id)) t.matches->push_back({star, order});
        };
        // With only_star set the index may be null and must not be read.
        if (t.only_star >= 0) test(t.only_star);
        else ForEachCandidate(*t.index, id, test);
    }
}

}  // namespace

void ScanRowBlock(const LaneTarget& target, const IdFilter& filter, uint32_t i, uint32_t j_begin, uint32_t j_end,
                  uint32_t k0) {
    const SearchBox& b = *target.box;
    const int32_t X = AxisValue(b.x0, i);
    const int32_t Y = AxisValue(b.y0, j_begin);
    LaneBlock block;
    for (uint32_t l = 0; l < uint32_t(KERNEL_LANES) && k0 + l < b.nz; ++l) {
        const PlacementColumn col = MakePlacementColumn(X, AxisValue(b.z0, k0 + l));
        // A skipped lane keeps its place, so lane l still means k0 + l in RecordHits.
        if (col.px == 0) continue;
        block.py[l] = int32_t(uint32_t(Y) + uint32_t(col.py_offset));
        block.m2[l] = col.m2;
        block.pz_offset[l] = col.pz_offset;
        block.px_scaled[l] = ScaledPx(col.px);
        block.lanes |= 1u << l;
    }
    if (block.lanes == 0) return;
    block.py_step = SECTOR_SIZE;
    block.steps = int32_t(j_end - j_begin);
    HitContext context{&target, i, j_begin, k0, 1, 0, 1};
    ScanLaneBlock(target.isa, block, filter, RecordHits, &context);
}

void ScanColumn(const LaneTarget& target, const IdFilter& filter, uint32_t i, uint32_t k, const PlacementColumn& column,
                uint32_t j_begin, uint32_t j_end) {
    if (column.px == 0 || j_begin >= j_end) return;
    const SearchBox& b = *target.box;
    LaneBlock block;
    for (int32_t l = 0; l < KERNEL_LANES; ++l) {
        block.m2[l] = column.m2;
        block.pz_offset[l] = column.pz_offset;
        block.px_scaled[l] = ScaledPx(column.px);
    }
    block.py_step = KERNEL_LANES * SECTOR_SIZE;
    const uint32_t full = (j_end - j_begin) / KERNEL_LANES;
    const uint32_t rest = (j_end - j_begin) % KERNEL_LANES;
    auto run = [&](uint32_t j0, int32_t steps, uint32_t lanes) {
        for (uint32_t l = 0; l < uint32_t(KERNEL_LANES); ++l)
            block.py[l] = int32_t(uint32_t(AxisValue(b.y0, j0 + l)) + uint32_t(column.py_offset));
        block.steps = steps;
        block.lanes = lanes;
        HitContext context{&target, i, j0, k, uint32_t(KERNEL_LANES), 1, 0};
        ScanLaneBlock(target.isa, block, filter, RecordHits, &context);
    };
    // 21 rows make two full steps for the first 16, then one step with mask 0x1F for the other
    // five; unmasked, it would report rows past j_end.
    if (full > 0) run(j_begin, int32_t(full), 0xFFu);
    if (rest > 0) run(j_begin + full * KERNEL_LANES, 1, (1u << rest) - 1);
}

}  // namespace starsift
