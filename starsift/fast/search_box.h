// The sectors of a scan box as counts and origins, the sector coordinate of an
// index along an axis (wrapping modulo 2^32), and the visit order of a sector:
// X outer, Y middle, Z inner, numbered from 0. Visit orders are what the engines
// compare to keep the first match of every star.
#pragma once
#include <cstdint>

#include "starsift/search/sector_search.h"

namespace starsift {

struct SearchBox {
    uint32_t x0 = 0, y0 = 0, z0 = 0;  // first sector coordinate of each axis
    uint32_t nx = 0, ny = 0, nz = 0;  // sectors along each axis
};

SearchBox MakeSearchBox(const ScanBox& box);

inline int32_t AxisValue(uint32_t origin, uint32_t index) { return int32_t(origin + index * uint32_t(SECTOR_SIZE)); }

inline uint64_t VisitOrder(const SearchBox& b, uint32_t i, uint32_t j, uint32_t k) {
    return (uint64_t(i) * b.ny + j) * b.nz + k;
}

inline uint64_t SectorCount(const SearchBox& b) { return uint64_t(b.nx) * b.ny * b.nz; }

struct SectorIndex {
    uint32_t i = 0, j = 0, k = 0;
};

inline SectorIndex DecodeVisitOrder(const SearchBox& b, uint64_t order) {
    SectorIndex s;
    s.k = uint32_t(order % b.nz);
    const uint64_t row = order / b.nz;
    s.j = uint32_t(row % b.ny);
    s.i = uint32_t(row / b.ny);
    return s;
}

}  // namespace starsift
