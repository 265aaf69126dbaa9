#include "starsift/fast/column_bound.h"

#include <algorithm>
#include <cmath>

#include "starsift/fast/placement_column.h"

namespace starsift {

ProductBounds BoundsOf(const MatchWindow& w) {
    // fl(id) lies within a relative 1e-15 of px * py * pz * 1e-15; the bound is
    // monotone in the window's edges, so widening them relatively is safe.
    ProductBounds q;
    q.low = w.low * 1e15;
    // The absolute value makes the margin push outwards for either sign: a low of -100 becomes
    // slightly more negative.
    q.low -= std::fabs(q.low) * PRODUCT_MARGIN;
    q.high = w.high * 1e15;
    q.high += std::fabs(q.high) * PRODUCT_MARGIN;
    return q;
}

namespace {

// The band of py, in rows from row 0: [t_low, t_high] before and after a wrap.
void RowBand(const ProductBounds& q, double inv_px, double inv_low, double inv_high, double base, double& t_low,
             double& t_high) {
    const double ql = q.low * inv_px, qh = q.high * inv_px;
    // Either sign of px, pz or the bounds can swap which corner is smallest, so all four are
    // formed.
    const double c1 = ql * inv_low, c2 = ql * inv_high, c3 = qh * inv_low, c4 = qh * inv_high;
    double lo = std::min(std::min(c1, c2), std::min(c3, c4));
    double hi = std::max(std::max(c1, c2), std::max(c3, c4));
    lo = lo - (std::fabs(lo) * PRODUCT_MARGIN + PY_MARGIN);
    hi = hi + (std::fabs(hi) * PRODUCT_MARGIN + PY_MARGIN);
    lo = std::max(lo, PY_LOWEST);
    hi = std::min(hi, PY_HIGHEST);
    t_low = (lo - base) * ROWS_PER_PY - ROW_MARGIN;
    t_high = (hi - base) * ROWS_PER_PY + ROW_MARGIN;
}

}  // namespace

RowRanges CandidateRows(const ProductBounds& q, double inv_px, double inv_low, double inv_high, int32_t base,
                        uint32_t rows) {
    double t_low, t_high;
    RowBand(q, inv_px, inv_low, inv_high, double(base), t_low, t_high);
    RowRanges r;
    // With rows 0 this is -1, so both ranges come out empty.
    const double last = double(rows) - 1.0;
    // A row whose py passed the int32 maximum sits 2^32 lower, so its row number needs
    // ROWS_PER_WRAP added. With base 2000000000, a py of -2000000000 gives -40000 at first and
    // 2949.67 after the wrap.
    for (double wrap : {0.0, ROWS_PER_WRAP}) {
        const double a = std::ceil(std::max(t_low + wrap, 0.0));
        const double b = std::floor(std::min(t_high + wrap, last));
        if (!(a <= b)) continue;  // also false for NaN
        r.begin[r.count] = uint32_t(a);
        r.end[r.count] = uint32_t(b) + 1;
        ++r.count;
    }
    return r;
}

void BoundColumnBlockPortable(const ColumnBlock& block, const ProductBounds* stars, int32_t count,
                              uint8_t* lanes_per_star) {
    for (int32_t s = 0; s < count; ++s) lanes_per_star[s] = 0;
    for (int32_t l = 0; l < KERNEL_LANES; ++l) {
        if (!(block.lanes >> l & 1u)) continue;
        const int32_t Z = int32_t(uint32_t(block.Z0) + uint32_t(l) * uint32_t(SECTOR_SIZE));
        const PlacementColumn col = MakePlacementColumn(block.X, Z);
        if (col.px == 0) continue;
        // The sum is taken unsigned because it may wrap, which signed arithmetic must not do.
        const int32_t base = int32_t(uint32_t(block.y0) + uint32_t(col.py_offset));
        const double inv_px = 1.0 / double(col.px);
        for (int32_t s = 0; s < count; ++s)
            if (CandidateRows(stars[s], inv_px, block.inv_low[l], block.inv_high[l], base, block.rows).count > 0)
                lanes_per_star[s] |= uint8_t(1u << l);
    }
}

void BoundColumnBlock(KernelIsa isa, const ColumnBlock& block, const ProductBounds* stars, int32_t count,
                      uint8_t* lanes_per_star) {
#if defined(__x86_64__) || defined(__i386__)
    if (isa == KernelIsa::Avx2) {
        BoundColumnBlockAvx2(block, stars, count, lanes_per_star);
        return;
    }
#else
    (void)isa;
#endif
    BoundColumnBlockPortable(block, stars, count, lanes_per_star);
}

}  // namespace starsift
