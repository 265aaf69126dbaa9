// The AVX2 form of the sector kernel. This file alone is compiled with -mavx2 and
// is only entered when the processor reports AVX2 (BestKernelIsa).
#include <immintrin.h>

#include "starsift/fast/sector_kernel.h"
#include "starsift/search/sector_search.h"

namespace starsift {

namespace {

enum FilterMode { ONE_WINDOW, DIRECT_WINDOWS, KEYED_WINDOWS };

// Both bounds are inclusive, and the ordered comparisons make a NaN fail every window. With no
// windows the mask stays zero.
inline __m256 InWindows(__m256 id, const IdFilter& f) {
    __m256 acc = _mm256_setzero_ps();
    for (int32_t w = 0; w < f.direct_count; ++w) {
        const __m256 ge = _mm256_cmp_ps(id, _mm256_set1_ps(f.direct_low[w]), _CMP_GE_OQ);
        const __m256 le = _mm256_cmp_ps(id, _mm256_set1_ps(f.direct_high[w]), _CMP_LE_OQ);
        acc = _mm256_or_ps(acc, _mm256_and_ps(ge, le));
    }
    return acc;
}

// FloatIdKey of eight identifiers.
inline __m256i Keys(__m256 id) {
    // -0.0f has only the sign bit set, so this and-not clears the sign and leaves the absolute
    // value.
    const __m256 magnitude = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), id);
    const __m256 small = _mm256_cmp_ps(magnitude, _mm256_set1_ps(KEY_SMALL_LIMIT), _CMP_LT_OQ);
    // Both key forms are computed for every lane and the blend picks one by magnitude, since lanes
    // cannot branch separately.
    const __m256i quantised = _mm256_cvtps_epi32(_mm256_mul_ps(id, _mm256_set1_ps(KEY_QUANTUM_SCALE)));
    const __m256i bits = _mm256_srli_epi32(_mm256_castps_si256(id), KEY_DROPPED_BITS);
    return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(bits), _mm256_castsi256_ps(quantised), small));
}

// KeyWord and KeyBits of eight keys: one gather of the eight bitmap words (on the
// benchmark machine, an AMD EPYC, a fifth faster than eight scalar probes), then
// both bits of each lane tested.
inline uint32_t ProbeBitmap(__m256 id, const IdFilter& f) {
    // The top bits of the hash pick the word and the next two groups of five pick bits within it.
    // With word_shift 20, bits 20 to 31 give a word index of 0 to 4095, bits 15 to 19 give b1 and
    // bits 10 to 14 give b2. The shift must therefore be at least 10, and the bitmap must hold a
    // word for every possible index.
    const __m256i hashed = _mm256_mullo_epi32(Keys(id), _mm256_set1_epi32(int32_t(KEY_HASH_FACTOR)));
    const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(f.bitmap),
                                                 _mm256_srl_epi32(hashed, _mm_cvtsi32_si128(f.word_shift)), 4);
    const __m256i mask31 = _mm256_set1_epi32(31), one = _mm256_set1_epi32(1);
    const __m256i b1 = _mm256_and_si256(_mm256_srl_epi32(hashed, _mm_cvtsi32_si128(f.word_shift - 5)), mask31);
    const __m256i b2 = _mm256_and_si256(_mm256_srl_epi32(hashed, _mm_cvtsi32_si128(f.word_shift - 10)), mask31);
    const __m256i bits = _mm256_or_si256(_mm256_sllv_epi32(one, b1), _mm256_sllv_epi32(one, b2));
    // Comparing with `bits` rather than with zero demands both bits; when b1 equals b2 the one
    // shared bit is enough.
    const __m256i both = _mm256_cmpeq_epi32(_mm256_and_si256(words, bits), bits);
    return uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(both)));
}

// MODE is fixed at compile time, so the loop tests the kind of filter nowhere and the one-window
// form keeps its bounds in registers.
template <FilterMode MODE>
void Scan(const LaneBlock& b, const IdFilter& f, HitSink sink, void* context) {
    const __m256i mask17 = _mm256_set1_epi32(OFFSET_MASK);
    const __m256i step = _mm256_set1_epi32(b.py_step);
    // The aligned loads fault on an address that is no multiple of 32; the alignas on the
    // LaneBlock arrays is what allows them.
    const __m256i m2_even = _mm256_load_si256(reinterpret_cast<const __m256i*>(b.m2));
    // _mm256_mul_epi32 reads only the low half of each 64-bit pair, so the odd lanes are shifted
    // down into it. The zeros this leaves above are ignored.
    const __m256i m2_odd = _mm256_srli_epi64(m2_even, 32);
    const __m256i pz_offset = _mm256_load_si256(reinterpret_cast<const __m256i*>(b.pz_offset));
    const __m256 px = _mm256_load_ps(b.px_scaled);
    const __m256 low0 = _mm256_set1_ps(MODE == ONE_WINDOW ? f.direct_low[0] : 0.0f);
    const __m256 high0 = _mm256_set1_ps(MODE == ONE_WINDOW ? f.direct_high[0] : 0.0f);
    __m256i py = _mm256_load_si256(reinterpret_cast<const __m256i*>(b.py));

    for (int32_t t = 0; t < b.steps; ++t) {
        // m3 = hi + lo of m2 * py, even lanes in the low words, odd lanes in the high.
        const __m256i even = _mm256_mul_epi32(m2_even, py);
        const __m256i odd = _mm256_mul_epi32(m2_odd, _mm256_srli_epi64(py, 32));
        // Adds the high word of each product to its low word, modulo 2^32: a product of 2^32 + 5
        // has words 1 and 5 and folds to 6. The even sums land in the low words and the odd ones
        // in the high words, so the blend can join them without another shuffle. A carry out of an
        // even sum goes into a word the blend discards.
        const __m256i fold_even = _mm256_add_epi64(even, _mm256_srli_epi64(even, 32));
        const __m256i fold_odd = _mm256_add_epi64(odd, _mm256_slli_epi64(odd, 32));
        const __m256i m3 = _mm256_blend_epi32(fold_even, fold_odd, 0xAA);
        // The mask comes before the offset is added, so the folded part is never negative.
        const __m256i pz = _mm256_add_epi32(_mm256_and_si256(m3, mask17), pz_offset);
        // FloatIdentifier: px_scaled * (float(py) * float(pz)).
        const __m256 id = _mm256_mul_ps(px, _mm256_mul_ps(_mm256_cvtepi32_ps(py), _mm256_cvtepi32_ps(pz)));

        uint32_t hits;
        if constexpr (MODE == ONE_WINDOW) {
            hits = uint32_t(_mm256_movemask_ps(
                _mm256_and_ps(_mm256_cmp_ps(id, low0, _CMP_GE_OQ), _mm256_cmp_ps(id, high0, _CMP_LE_OQ))));
        } else {
            hits = uint32_t(_mm256_movemask_ps(InWindows(id, f)));
            if constexpr (MODE == KEYED_WINDOWS) hits |= ProbeBitmap(id, f);
        }
        // Unused lanes are computed like the others and dropped only here, so their contents need
        // not be meaningful.
        hits &= b.lanes;
        if (hits != 0) [[unlikely]]
            sink(context, t, hits);
        // Advancing after the sink call keeps t in step with py: at step t lane l holds py[l] + t
        // * py_step, wrapped to 32 bits.
        py = _mm256_add_epi32(py, step);
    }
}

}  // namespace

void ScanLaneBlockAvx2(const LaneBlock& block, const IdFilter& filter, HitSink sink, void* context) {
    // A bitmap takes precedence, and that mode still tests the direct windows. With neither bitmap
    // nor windows nothing can pass, so no scan runs.
    if (filter.bitmap != nullptr) Scan<KEYED_WINDOWS>(block, filter, sink, context);
    else if (filter.direct_count == 1) Scan<ONE_WINDOW>(block, filter, sink, context);
    else if (filter.direct_count > 1) Scan<DIRECT_WINDOWS>(block, filter, sink, context);
}

}  // namespace starsift
