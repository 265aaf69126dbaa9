/*
 * Finds the sector whose star has a given identifier by trying the box sector by sector.
 * SearchSectors takes each axis's start from BoxOrigin, then passes sectors through PlaceStar,
 * StarIdentifier and InWindow until one matches. Coordinates are stepped unsigned, so they wrap
 * modulo 2^32 instead of overflowing.
 */
#include "starsift/search/sector_search.h"

#include <cmath>

#include "starsift/search/match_window.h"

using starsift::BoxOrigin;
using starsift::FoldProduct;
using starsift::InWindow;
using starsift::MakeMatchWindow;
using starsift::MatchWindow;
using starsift::SearchResult;
using starsift::StarIdentifier;
using starsift::StarPosition;

namespace {

// Float to int32 as the x87 store does it: out-of-range and NaN give 0x80000000.
inline int32_t TruncToInt32(double v) {
    // Negated so that NaN, which fails both comparisons, is caught before the cast, where it would
    // be undefined.
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

bool PlaceStar(int32_t X, int32_t Y, int32_t Z, StarPosition& star) {
    const uint32_t m0 = uint32_t(X) + uint32_t(Z);
    // The offset reaches 131071, so px can lie up to 81071 past X. Sector (0, 0, 0) folds to 0
    // throughout and gives -50000 on all three axes.
    const int32_t px = int32_t((m0 & OFFSET_MASK) + uint32_t(X) - uint32_t(HALF_SECTOR));
    if (px == 0) return false;
    const uint32_t m1 = FoldProduct(int32_t(m0), px);
    const int32_t py = int32_t((m1 & OFFSET_MASK) + uint32_t(Y) - uint32_t(HALF_SECTOR));
    if (py == 0) return false;
    const int32_t m2 = int32_t(m0 + m1);
    const uint32_t m3 = FoldProduct(m2, py);
    const int32_t pz = int32_t((m3 & OFFSET_MASK) + uint32_t(Z) - uint32_t(HALF_SECTOR));
    if (pz == 0) return false;
    star = {px, py, pz};
    return true;
}

namespace starsift {

double StarIdentifier(int32_t px, int32_t py, int32_t pz) {
    const double x = double(px) * ID_SCALE;
    const double y = double(py) * ID_SCALE;
    const double z = double(pz) * ID_SCALE;
    // Another grouping can round differently and move an identifier across a window edge.
    return x * (y * z);
}

int32_t BoxOrigin(double centre, int16_t range) {
    const int32_t half = HALF_SECTOR * int32_t(range);
    // Centre 0 with range 10 gives -500000 / 100000 = -5, so the axis starts at -500000.
    const int32_t quotient = TruncToInt32((centre - double(half)) / double(SECTOR_SIZE));
    return int32_t(uint32_t(quotient) * uint32_t(SECTOR_SIZE));
}

}  // namespace starsift

SearchResult SearchSectors(const ScanBox& box, double star_id) {
    const MatchWindow window = MakeMatchWindow(star_id);
    const uint32_t x0 = uint32_t(BoxOrigin(box.x_origin, box.x_range));
    const uint32_t y0 = uint32_t(BoxOrigin(box.y_origin, box.y_range));
    const uint32_t z0 = uint32_t(BoxOrigin(box.z_origin, box.z_range));
    const uint32_t nx = uint16_t(box.x_range), ny = uint16_t(box.y_range), nz = uint16_t(box.z_range);

    uint32_t x = x0;
    for (uint32_t i = 0; i < nx; ++i, x += SECTOR_SIZE) {
        uint32_t y = y0;
        for (uint32_t j = 0; j < ny; ++j, y += SECTOR_SIZE) {
            uint32_t z = z0;
            for (uint32_t k = 0; k < nz; ++k, z += SECTOR_SIZE) {
                StarPosition s;
                if (!PlaceStar(int32_t(x), int32_t(y), int32_t(z), s)) continue;
                const double id = StarIdentifier(s.px, s.py, s.pz);
                if (InWindow(window, id)) return {0, s.px, s.py, s.pz};
            }
        }
    }
    return {};
}
