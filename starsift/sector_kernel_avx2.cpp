// The AVX2 form of the sector kernel. This file alone is compiled with -mavx2 and
// is only entered when the processor reports AVX2 (BestKernelIsa).
#include <immintrin.h>

#include "starsift/sector_kernel.h"
#include "starsift/sector_search.h"

namespace {

// Computes the identifiers of eight sectors at a time, one row per step of py, and hands the sink
// every step where a wanted lane passes the filter. ScanLaneBlockAvx2 picks one of three
// instantiations of Scan, so the kind of filter is settled before the loop and costs no branch
// inside it. Keyed mode joins the direct windows with a hashed bitmap probe; distinct identifiers
// can share a bit, so a hit there is only a candidate.
enum FilterMode { ONE_WINDOW, DIRECT_WINDOWS, KEYED_WINDOWS };

// Positions of the eight packed keys: even words hold lanes 0..3, odd words 4..7.
constexpr int32_t PACKED_LANE[KERNEL_LANES] = {0, 4, 1, 5, 2, 6, 3, 7};

// Both edges count as inside. The comparisons are ordered, so a NaN identifier lies in no window,
// and with direct_count 0 the result stays all zero.
inline __m256d InWindows(__m256d id, const IdFilter& f) {
    __m256d acc = _mm256_setzero_pd();
    for (int32_t w = 0; w < f.direct_count; ++w) {
        const __m256d ge = _mm256_cmp_pd(id, _mm256_set1_pd(f.direct_low[w]), _CMP_GE_OQ);
        const __m256d le = _mm256_cmp_pd(id, _mm256_set1_pd(f.direct_high[w]), _CMP_LE_OQ);
        acc = _mm256_or_pd(acc, _mm256_and_pd(ge, le));
    }
    return acc;
}

// Low 32 bits of every 64-bit lane: the IdKey of that lane's identifier.
inline __m256i Keys(__m256d id) {
    // Clearing the sign bit gives the magnitude, so negative identifiers meet the same limit.
    // Larger ones, and NaN, use the upper word of the double as key: sign, exponent and top 20
    // mantissa bits.
    const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), id);
    const __m256d small = _mm256_cmp_pd(magnitude, _mm256_set1_pd(KEY_SMALL_LIMIT), _CMP_LT_OQ);
    const __m256d quantised = _mm256_add_pd(_mm256_mul_pd(id, _mm256_set1_pd(KEY_QUANTUM_SCALE)),
                                            _mm256_set1_pd(KEY_ROUNDING_BIAS));
    const __m256d high = _mm256_castsi256_pd(_mm256_srli_epi64(_mm256_castpd_si256(id), 32));
    return _mm256_castpd_si256(_mm256_blendv_pd(high, quantised, small));
}

inline uint32_t ProbeBitmap(__m256d id_lo, __m256d id_hi, const IdFilter& f) {
    // The upper word of each Keys lane is leftover; the blend drops it for id_lo and the shift
    // pushes it out for id_hi.
    const __m256i packed = _mm256_blend_epi32(Keys(id_lo), _mm256_slli_epi64(Keys(id_hi), 32), 0xAA);
    // The product wraps modulo 2^32 and its top 32 - hash_shift bits become the index, so the
    // bitmap needs a bit for every such value.
    const __m256i hashed = _mm256_srl_epi32(_mm256_mullo_epi32(packed, _mm256_set1_epi32(int32_t(KEY_HASH_FACTOR))),
                                            _mm_cvtsi32_si128(f.hash_shift));
    // Scalar probes: on the processors measured they beat a vector gather.
    alignas(32) uint32_t h[KERNEL_LANES];
    _mm256_store_si256(reinterpret_cast<__m256i*>(h), hashed);
    uint32_t lanes = 0;
    // Index 70, for example, is bit 6 of word 2. PACKED_LANE then puts the answer back in lane
    // order.
    for (int32_t p = 0; p < KERNEL_LANES; ++p)
        lanes |= ((f.bitmap[h[p] >> 5] >> (h[p] & 31)) & 1u) << PACKED_LANE[p];
    return lanes;
}

// The arrays m2, pz_offset, px_scaled and py must be 32-byte aligned, because the loads here are
// the aligned ones.
template <FilterMode MODE>
void Scan(const LaneBlock& b, const IdFilter& f, HitSink sink, void* context) {
    const __m256i mask17 = _mm256_set1_epi32(OFFSET_MASK);
    const __m256i step = _mm256_set1_epi32(b.py_step);
    const __m256i m2_even = _mm256_load_si256(reinterpret_cast<const __m256i*>(b.m2));
    // The signed multiply reads only the low word of each 64-bit lane, so odd lanes are moved down
    // first.
    const __m256i m2_odd = _mm256_srli_epi64(m2_even, 32);
    const __m256i pz_offset = _mm256_load_si256(reinterpret_cast<const __m256i*>(b.pz_offset));
    const __m256d px_lo = _mm256_load_pd(b.px_scaled);
    const __m256d px_hi = _mm256_load_pd(b.px_scaled + 4);
    const __m256d scale = _mm256_set1_pd(ID_SCALE);
    const __m256d low0 = _mm256_set1_pd(MODE == ONE_WINDOW ? f.direct_low[0] : 0.0);
    const __m256d high0 = _mm256_set1_pd(MODE == ONE_WINDOW ? f.direct_high[0] : 0.0);
    __m256i py = _mm256_load_si256(reinterpret_cast<const __m256i*>(b.py));

    for (int32_t t = 0; t < b.steps; ++t) {
        // m3 = hi + lo of m2 * py, even lanes in the low words, odd lanes in the high.
        const __m256i even = _mm256_mul_epi32(m2_even, py);
        const __m256i odd = _mm256_mul_epi32(m2_odd, _mm256_srli_epi64(py, 32));
        // A product of -3 is FFFFFFFF:FFFFFFFD, and its halves add to FFFFFFFC, as in FoldProduct.
        const __m256i fold_even = _mm256_add_epi64(even, _mm256_srli_epi64(even, 32));
        const __m256i fold_odd = _mm256_add_epi64(odd, _mm256_slli_epi64(odd, 32));
        const __m256i m3 = _mm256_blend_epi32(fold_even, fold_odd, 0xAA);
        const __m256i pz = _mm256_add_epi32(_mm256_and_si256(m3, mask17), pz_offset);

        const __m256d y_lo = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(py)), scale);
        const __m256d y_hi = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(py, 1)), scale);
        const __m256d z_lo = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(pz)), scale);
        const __m256d z_hi = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(pz, 1)), scale);
        // The grouping px * (py * pz) must stay as in StarIdentifier: another order can round
        // differently and move an identifier across a window edge.
        const __m256d id_lo = _mm256_mul_pd(px_lo, _mm256_mul_pd(y_lo, z_lo));
        const __m256d id_hi = _mm256_mul_pd(px_hi, _mm256_mul_pd(y_hi, z_hi));

        uint32_t hits;
        if constexpr (MODE == ONE_WINDOW) {
            const __m256d in_lo = _mm256_and_pd(_mm256_cmp_pd(id_lo, low0, _CMP_GE_OQ),
                                                _mm256_cmp_pd(id_lo, high0, _CMP_LE_OQ));
            const __m256d in_hi = _mm256_and_pd(_mm256_cmp_pd(id_hi, low0, _CMP_GE_OQ),
                                                _mm256_cmp_pd(id_hi, high0, _CMP_LE_OQ));
            hits = uint32_t(_mm256_movemask_pd(in_lo) | _mm256_movemask_pd(in_hi) << 4);
        } else {
            hits = uint32_t(_mm256_movemask_pd(InWindows(id_lo, f)) | _mm256_movemask_pd(InWindows(id_hi, f)) << 4);
            if constexpr (MODE == KEYED_WINDOWS) hits |= ProbeBitmap(id_lo, id_hi, f);
        }
        // Unwanted lanes are still computed, so they must be masked out before the sink sees them.
        hits &= b.lanes;
        if (hits != 0) [[unlikely]] {
            alignas(32) double ids[KERNEL_LANES];
            _mm256_store_pd(ids, id_lo);
            _mm256_store_pd(ids + 4, id_hi);
            sink(context, t, hits, ids);
        }
        // The addition wraps modulo 2^32, like the placement rule.
        py = _mm256_add_epi32(py, step);
    }
}

}  // namespace

// With no bitmap and no direct window nothing could match, so no scan runs.
void ScanLaneBlockAvx2(const LaneBlock& block, const IdFilter& filter, HitSink sink, void* context) {
    if (filter.bitmap != nullptr)
        Scan<KEYED_WINDOWS>(block, filter, sink, context);
    else if (filter.direct_count == 1)
        Scan<ONE_WINDOW>(block, filter, sink, context);
    else if (filter.direct_count > 1)
        Scan<DIRECT_WINDOWS>(block, filter, sink, context);
}
