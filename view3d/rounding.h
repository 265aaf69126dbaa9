// Conversion of screen coordinates to int32: to the nearest integer, halves to the
// even neighbour (the IEEE default rounding). A value that has no int32 (NaN, an
// infinity, or beyond the range) gives INT32_MIN, the "integer indefinite" that the
// x87 store delivers with its invalid-operation exception masked.
#pragma once
#include <cmath>
#include <cstdint>

inline int32_t RoundToInt32(float value) {
    if (!(value >= -2147483648.0f && value < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(std::nearbyint(value));
}
