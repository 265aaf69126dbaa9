// The placement rule split at the column (X, Z): m0, px, m1 and m2 do not depend
// on Y, py is Y plus a fixed offset, and only pz needs a product with py. Every
// engine derives its per-column constants here, so all of them place stars exactly
// as PlaceStar does. All arithmetic wraps modulo 2^32.
#pragma once
#include <cstdint>

#include "starsift/search/sector_search.h"

namespace starsift {

struct PlacementColumn {
    int32_t px = 0;         // 0: no sector of the column holds a star
    int32_t py_offset = 0;  // py = Y + py_offset
    int32_t m2 = 0;         // pz = (FoldProduct(m2, py) AND 0x1FFFF) + pz_offset
    int32_t pz_offset = 0;  // Z - 50000
};

inline PlacementColumn MakePlacementColumn(int32_t X, int32_t Z) {
    PlacementColumn c;
    const uint32_t m0 = uint32_t(X) + uint32_t(Z);
    c.px = int32_t((m0 & OFFSET_MASK) + uint32_t(X) - uint32_t(HALF_SECTOR));
    const uint32_t m1 = FoldProduct(int32_t(m0), c.px);
    c.py_offset = int32_t((m1 & OFFSET_MASK) - uint32_t(HALF_SECTOR));
    c.m2 = int32_t(m0 + m1);
    c.pz_offset = int32_t(uint32_t(Z) - uint32_t(HALF_SECTOR));
    return c;
}

inline int32_t ColumnPz(const PlacementColumn& c, int32_t py) {
    return int32_t((FoldProduct(c.m2, py) & OFFSET_MASK) + uint32_t(c.pz_offset));
}

// The star of sector (X, Y, Z) of the column, or false: the same as PlaceStar.
inline bool PlaceInColumn(const PlacementColumn& c, int32_t Y, StarPosition& star) {
    if (c.px == 0) return false;
    const int32_t py = int32_t(uint32_t(Y) + uint32_t(c.py_offset));
    if (py == 0) return false;
    const int32_t pz = ColumnPz(c, py);
    if (pz == 0) return false;
    star = {c.px, py, pz};
    return true;
}

}  // namespace starsift
