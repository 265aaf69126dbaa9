// The AVX2 form of BoundColumnBlock: the same operations as CandidateRows, in
// the same order, four columns per vector. This file alone is compiled with -mavx2.
#include <immintrin.h>

#include "starsift/fast/column_bound.h"
#include "starsift/search/sector_search.h"

namespace starsift {

namespace {

// std::min(a, b) is (b < a) ? b : a, which _mm256_min_pd(b, a) computes exactly;
// likewise for max. Keeping the operand order keeps both forms bit-identical.
inline __m256d Min(__m256d a, __m256d b) { return _mm256_min_pd(b, a); }
inline __m256d Max(__m256d a, __m256d b) { return _mm256_max_pd(b, a); }
// Clears the sign bit, the only bit set in -0.0.
inline __m256d Abs(__m256d a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }

// Four of the eight columns as doubles. Eight int32 lanes fill two double vectors, so a block is
// split into lanes 0 to 3 and lanes 4 to 7.
struct HalfBlock {
    __m256d inv_px, base, inv_low, inv_high;
};

// Returns four bits, bit l set when column l of the half has at least one candidate row. The row
// numbers themselves are dropped, since the caller only asks whether a range exists.
inline uint32_t CandidateLanes(const HalfBlock& h, const ProductBounds& q, __m256d last) {
    const __m256d ql = _mm256_mul_pd(_mm256_set1_pd(q.low), h.inv_px);
    const __m256d qh = _mm256_mul_pd(_mm256_set1_pd(q.high), h.inv_px);
    const __m256d c1 = _mm256_mul_pd(ql, h.inv_low), c2 = _mm256_mul_pd(ql, h.inv_high);
    const __m256d c3 = _mm256_mul_pd(qh, h.inv_low), c4 = _mm256_mul_pd(qh, h.inv_high);
    __m256d lo = Min(Min(c1, c2), Min(c3, c4));
    __m256d hi = Max(Max(c1, c2), Max(c3, c4));
    const __m256d margin = _mm256_set1_pd(PRODUCT_MARGIN), py_margin = _mm256_set1_pd(PY_MARGIN);
    lo = _mm256_sub_pd(lo, _mm256_add_pd(_mm256_mul_pd(Abs(lo), margin), py_margin));
    hi = _mm256_add_pd(hi, _mm256_add_pd(_mm256_mul_pd(Abs(hi), margin), py_margin));
    lo = Max(lo, _mm256_set1_pd(PY_LOWEST));
    hi = Min(hi, _mm256_set1_pd(PY_HIGHEST));
    const __m256d per_py = _mm256_set1_pd(ROWS_PER_PY), row_margin = _mm256_set1_pd(ROW_MARGIN);
    const __m256d t_low = _mm256_sub_pd(_mm256_mul_pd(_mm256_sub_pd(lo, h.base), per_py), row_margin);
    const __m256d t_high = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(hi, h.base), per_py), row_margin);
    const __m256d zero = _mm256_setzero_pd(), wrap = _mm256_set1_pd(ROWS_PER_WRAP);
    // The rounding direction is given explicitly, so these act as ceil and floor whatever the
    // current rounding mode.
    const __m256d a1 = _mm256_round_pd(Max(t_low, zero), _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
    const __m256d b1 = _mm256_round_pd(Min(t_high, last), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    // The same band one wrap later, the second turn of the loop in CandidateRows.
    const __m256d a2 =
        _mm256_round_pd(Max(_mm256_add_pd(t_low, wrap), zero), _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
    const __m256d b2 =
        _mm256_round_pd(Min(_mm256_add_pd(t_high, wrap), last), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    // The ordered comparison is false for NaN, which matches the scalar test and leaves such a
    // lane unset.
    const __m256d any = _mm256_or_pd(_mm256_cmp_pd(a1, b1, _CMP_LE_OQ), _mm256_cmp_pd(a2, b2, _CMP_LE_OQ));
    return uint32_t(_mm256_movemask_pd(any));
}

}  // namespace

// Derives px and base for eight columns in integer vectors, then tests each star against both
// halves. The results must agree with BoundColumnBlockPortable lane by lane, so a change to the
// arithmetic in one form has to be made in the other.
void BoundColumnBlockAvx2(const ColumnBlock& block, const ProductBounds* stars, int32_t count,
                          uint8_t* lanes_per_star) {
    const __m256i mask17 = _mm256_set1_epi32(OFFSET_MASK);
    const __m256i half = _mm256_set1_epi32(HALF_SECTOR);
    const __m256i X = _mm256_set1_epi32(block.X);
    // These 32-bit operations wrap modulo 2^32, as the unsigned casts do in the portable form.
    const __m256i Z =
        _mm256_add_epi32(_mm256_set1_epi32(block.Z0),
                         _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(SECTOR_SIZE)));
    const __m256i m0 = _mm256_add_epi32(X, Z);
    const __m256i px = _mm256_sub_epi32(_mm256_add_epi32(_mm256_and_si256(m0, mask17), X), half);
    // m1 = hi + lo of the signed product m0 * px, as in the sector kernel.
    const __m256i even = _mm256_mul_epi32(m0, px);
    // _mm256_mul_epi32 reads only the low half of each 64-bit element, so the odd lanes are
    // shifted down first.
    const __m256i odd = _mm256_mul_epi32(_mm256_srli_epi64(m0, 32), _mm256_srli_epi64(px, 32));
    // For even lanes hi is added onto lo in the low half, for odd lanes lo onto hi in the high
    // half, and 0xAA picks the odd lanes from the second sum. A product with hi 1 and lo 5 gives
    // 6. A carry out of an even lane lands in a half the blend discards.
    const __m256i m1 = _mm256_blend_epi32(_mm256_add_epi64(even, _mm256_srli_epi64(even, 32)),
                                          _mm256_add_epi64(odd, _mm256_slli_epi64(odd, 32)), 0xAA);
    const __m256i py_offset = _mm256_sub_epi32(_mm256_and_si256(m1, mask17), half);
    const __m256i base = _mm256_add_epi32(_mm256_set1_epi32(block.y0), py_offset);
    const uint32_t zero_px =
        uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(px, _mm256_setzero_si256()))));
    const uint32_t lanes = block.lanes & ~zero_px;
    if (lanes == 0) {
        // The output is overwritten, not accumulated, so zeros must be stored even when no column
        // is left.
        for (int32_t s = 0; s < count; ++s) lanes_per_star[s] = 0;
        return;
    }

    const __m256d one = _mm256_set1_pd(1.0);
    HalfBlock lo, hi;
    // A lane with px 0 gets an infinite inverse; the final mask with lanes discards whatever
    // follows from it.
    lo.inv_px = _mm256_div_pd(one, _mm256_cvtepi32_pd(_mm256_castsi256_si128(px)));
    hi.inv_px = _mm256_div_pd(one, _mm256_cvtepi32_pd(_mm256_extracti128_si256(px, 1)));
    lo.base = _mm256_cvtepi32_pd(_mm256_castsi256_si128(base));
    hi.base = _mm256_cvtepi32_pd(_mm256_extracti128_si256(base, 1));
    // All eight entries of inv_low and inv_high are read, including those of lanes not set in
    // block.lanes, so the arrays must be full length.
    lo.inv_low = _mm256_loadu_pd(block.inv_low);
    hi.inv_low = _mm256_loadu_pd(block.inv_low + 4);
    lo.inv_high = _mm256_loadu_pd(block.inv_high);
    hi.inv_high = _mm256_loadu_pd(block.inv_high + 4);
    const __m256d last = _mm256_set1_pd(double(block.rows) - 1.0);
    for (int32_t s = 0; s < count; ++s)
        lanes_per_star[s] =
            uint8_t((CandidateLanes(lo, stars[s], last) | CandidateLanes(hi, stars[s], last) << 4) & lanes);
}

}  // namespace starsift
