// Recovering a star's position from its identifier: the placement rule that puts
// at most one star in every sector, the identifier of a position, the scan box
// around a centre, and the literal search over the box. Pure: no I/O, no state.
// Any faster engine must give exactly the results of SearchSectors.
#pragma once
#include <cstdint>

constexpr int32_t SECTOR_SIZE = 100000;
constexpr int32_t HALF_SECTOR = 50000;
constexpr int32_t OFFSET_MASK = 0x1FFFF;
constexpr double ID_SCALE = 1e-5;

struct ScanBox {
    double x_origin = 0.0;  // centre of the box; y_origin arrives already negated
    double y_origin = 0.0;
    double z_origin = 0.0;
    int16_t x_range = 100;  // sectors along each axis, 10..32767
    int16_t y_range = 100;
    int16_t z_range = 100;
};

namespace starsift {

struct StarPosition {
    int32_t px = 0, py = 0, pz = 0;
};

struct SearchResult {
    int32_t search_status = -1;  // 0 found, -1 not found
    int32_t pos_x = 0, pos_y = 0, pos_z = 0;
};

// Upper plus lower 32 bits of the full signed 64-bit product a * b, modulo 2^32:
// the mixing step of the placement rule.
inline uint32_t FoldProduct(int32_t a, int32_t b) {
    const uint64_t u = static_cast<uint64_t>(int64_t(a) * int64_t(b));
    return static_cast<uint32_t>(u >> 32) + static_cast<uint32_t>(u);
}

}  // namespace starsift

// The star of sector (X, Y, Z), or false when the sector holds none.
// All arithmetic wraps modulo 2^32; products are full signed 64-bit.
bool PlaceStar(int32_t X, int32_t Y, int32_t Z, starsift::StarPosition& star);

namespace starsift {

// (px * 1e-5) * ((py * 1e-5) * (pz * 1e-5)) in float64.
double StarIdentifier(int32_t px, int32_t py, int32_t pz);

// First sector coordinate of one axis: 100000 * trunc((centre - 50000 * range) / 100000).
int32_t BoxOrigin(double centre, int16_t range);

}  // namespace starsift

// Visits the box X outer, Y middle, Z inner and returns the first sector whose
// star's identifier lies in [star_id - 1e-5, star_id + 1e-5). Ranges are read as
// unsigned 16-bit counts.
starsift::SearchResult SearchSectors(const ScanBox& box, double star_id);
