/*
 * Evaluates the lanes one at a time in plain integer and float code, collects those that pass into
 * a bit mask per step, and calls the sink once for each step whose mask is not empty.
 */
#include "starsift/fast/sector_kernel.h"
#include "starsift/search/sector_search.h"

namespace starsift {

void ScanLaneBlockPortable(const LaneBlock& block, const IdFilter& filter, HitSink sink, void* context) {
    int32_t py[KERNEL_LANES];
    for (int32_t l = 0; l < KERNEL_LANES; ++l) py[l] = block.py[l];
    for (int32_t t = 0; t < block.steps; ++t) {
        uint32_t hits = 0;
        for (int32_t l = 0; l < KERNEL_LANES; ++l) {
            // The addition is unsigned so that it wraps; signed overflow would be undefined.
            const int32_t pz = int32_t((FoldProduct(block.m2[l], py[l]) & OFFSET_MASK) + uint32_t(block.pz_offset[l]));
            if (FilterAccepts(filter, FloatIdentifier(block.px_scaled[l], py[l], pz))) hits |= 1u << l;
            py[l] = int32_t(uint32_t(py[l]) + uint32_t(block.py_step));
        }
        hits &= block.lanes;
        if (hits != 0) sink(context, t, hits);
    }
}

}  // namespace starsift
