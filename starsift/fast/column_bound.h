// The bound of the pruned search. A sector of column (X, Z) whose identifier lies
// in a star's window has px * py * pz within ProductBounds (exact integers against
// float64 bounds widened far beyond every rounding involved). With px fixed and pz
// in [Z - 50000, Z + 81071] (an interval without 0), py must then lie between the
// smallest and largest of bound / (px * pz) at the interval's ends; the rows whose
// py = base + j * 100000 (modulo 2^32) falls there are the only candidates.
// CandidateRows gives them for one column; BoundColumnBlock tests eight columns of
// one X at once with exactly the same arithmetic, vectorised where AVX2 runs.
#pragma once
#include <cstdint>

#include "starsift/search/match_window.h"
#include "starsift/fast/sector_kernel.h"

namespace starsift {

struct ProductBounds {
    double low = 0.0, high = 0.0;  // every match has low <= px * py * pz <= high
};

ProductBounds BoundsOf(const MatchWindow& w);

struct RowRanges {
    int32_t count = 0;  // 0, 1 or 2 ranges, in ascending order
    uint32_t begin[2] = {}, end[2] = {};
};

// Rows j of [0, rows) whose py may give a match; base is py of row 0.
RowRanges CandidateRows(const ProductBounds& q, double inv_px, double inv_low, double inv_high, int32_t base,
                        uint32_t rows);

// Columns (X, Z0 + l * 100000) for the eight lanes l.
struct ColumnBlock {
    int32_t X = 0;
    int32_t Z0 = 0;
    const double* inv_low = nullptr;   // 8 entries: 1 / (Z - 50000)
    const double* inv_high = nullptr;  // 8 entries: 1 / (Z + 81071)
    uint32_t lanes = 0;                // columns to bound: in the box, with a pz interval without 0
    int32_t y0 = 0;                    // Y of row 0
    uint32_t rows = 0;
};

// For every star, the lanes of the block where CandidateRows is not empty
// (columns whose px is 0 hold no star and are never set).
void BoundColumnBlock(KernelIsa isa, const ColumnBlock& block, const ProductBounds* stars, int32_t count,
                      uint8_t* lanes_per_star);

void BoundColumnBlockPortable(const ColumnBlock& block, const ProductBounds* stars, int32_t count,
                              uint8_t* lanes_per_star);
void BoundColumnBlockAvx2(const ColumnBlock& block, const ProductBounds* stars, int32_t count, uint8_t* lanes_per_star);

// The margins, shared by both forms.
constexpr double PRODUCT_MARGIN = 1e-12;  // relative
constexpr double PY_MARGIN = 2.0;         // absolute, in units of py
constexpr double ROW_MARGIN = 1e-6;       // in rows
constexpr double PY_LOWEST = -2147483650.0, PY_HIGHEST = 2147483650.0;
constexpr double ROWS_PER_PY = 1e-5;           // one row per 100000 of py
constexpr double ROWS_PER_WRAP = 42949.67296;  // 2^32 * 1e-5

}  // namespace starsift
