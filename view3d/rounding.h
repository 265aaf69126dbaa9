// Conversion of screen coordinates to int32: to the nearest integer, halves to the
// even neighbour (the IEEE default rounding). A value that has no int32 (NaN, an
// infinity, or beyond the range) gives INT32_MIN, the "integer indefinite" that the
// processor's conversion delivers with its invalid-operation exception masked.
#pragma once
#include <cmath>
#include <cstdint>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace view3d {

inline int32_t RoundToInt32(float value) {
#if defined(__SSE__)
    // One conversion instruction in the current rounding mode, which the program
    // never changes from round-to-nearest-even; it yields INT32_MIN by itself.
    return _mm_cvt_ss2si(_mm_set_ss(value));
#else
    if (!(value >= -2147483648.0f && value < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(std::nearbyint(value));
#endif
}

}  // namespace view3d
