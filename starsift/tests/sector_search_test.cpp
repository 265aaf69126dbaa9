#include "starsift/search/sector_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using starsift::BoxOrigin;
using starsift::FoldProduct;
using starsift::SearchResult;
using starsift::StarIdentifier;
using starsift::StarPosition;

namespace {

struct PlaceCase {
    int32_t X, Y, Z;
    int32_t px, py, pz;
    double id;
};

TEST(PlaceStar, WorkedValues) {
    const PlaceCase cases[] = {
        {0, 0, 0, -50000, -50000, -50000, -0.125},
        {100000, -200000, 300000, 56784, -247947, 332520, -4.68168955240896},
        {3700000, -4400000, -900000, 3697488, -4416870, -865835, 14140.23176190624},
        {50000, 0, 0, 50000, 13744, 77120, 0.05299686400000001},
    };
    for (const auto& c : cases) {
        StarPosition s;
        ASSERT_TRUE(PlaceStar(c.X, c.Y, c.Z, s)) << c.X << " " << c.Y << " " << c.Z;
        EXPECT_EQ(s.px, c.px);
        EXPECT_EQ(s.py, c.py);
        EXPECT_EQ(s.pz, c.pz);
        EXPECT_EQ(StarIdentifier(s.px, s.py, s.pz), c.id);
    }
}

TEST(PlaceStar, IntermediatesOfSectorOneTwoThree) {
    // Sector (100000, -200000, 300000): m0 = 400000, px = 56784.
    const int32_t m0 = 100000 + 300000;
    EXPECT_EQ(m0 & OFFSET_MASK, 6784);
    // m0 x px = 22713600000: upper half 5, lower half 1238763520.
    EXPECT_EQ(int64_t(m0) * 56784, 22713600000);
    const uint32_t m1 = FoldProduct(m0, 56784);
    EXPECT_EQ(m1, 1238763525u);
    EXPECT_EQ(m1 & OFFSET_MASK, 2053u);
    const int32_t m2 = int32_t(uint32_t(m0) + m1);
    EXPECT_EQ(m2, 1239163525);
    EXPECT_EQ(int64_t(m2) * -247947, -307246878533175);
    EXPECT_EQ(FoldProduct(m2, -247947) & OFFSET_MASK, 82520u);
}

TEST(PlaceStar, FoldProductIsSignedAndWraps) {
    struct Case {
        int32_t a, b;
        uint32_t folded;
    };
    const Case cases[] = {
        {0, 12345, 0u},
        {-1, 1, 0xFFFFFFFFu + 0xFFFFFFFFu},        // -1: both halves all ones
        {INT32_MIN, INT32_MIN, 0x40000000u},       // 2^62: upper 2^30, lower 0
        {INT32_MAX, INT32_MAX, 0x3FFFFFFFu + 1u},  // upper 0x3FFFFFFF, lower 1
        {65536, 65536, 1u},                        // 2^32: upper 1, lower 0
    };
    for (const Case& c : cases) EXPECT_EQ(FoldProduct(c.a, c.b), c.folded) << c.a << " * " << c.b;
}

TEST(PlaceStar, ZeroCoordinateMeansNoStar) {
    struct Case {
        int32_t X, Y, Z;
        bool star;
        StarPosition at;
    };
    const Case cases[] = {
        // With X + Z = 0 nothing mixes (m1 = m3 = 0): the star is (X, Y, Z) - 50000.
        {100000, 0, -100000, true, {50000, -50000, -150000}},
        {50000, 0, -50000, false, {}},        // px = 0
        {100000, 50000, -100000, false, {}},  // py = 0
        {-50000, 0, 50000, false, {}},        // pz = 0
        // Sector (50000, 0, 0) has py = 13744 + Y: Y = -13744 makes it 0.
        {50000, -13744, 0, false, {}},
        // On the sector grid px is never 0 (it is 16 modulo 32), but py and pz can be.
        {-296600000, 0, 8200000, false, {}},
        {-297000000, 174800000, 0, false, {}},
    };
    for (const Case& c : cases) {
        StarPosition s{1, 2, 3};
        EXPECT_EQ(PlaceStar(c.X, c.Y, c.Z, s), c.star) << c.X << " " << c.Y << " " << c.Z;
        const StarPosition expected = c.star ? c.at : StarPosition{1, 2, 3};  // untouched without a star
        EXPECT_EQ(s.px, expected.px);
        EXPECT_EQ(s.py, expected.py);
        EXPECT_EQ(s.pz, expected.pz);
    }
}

TEST(SearchSectors, SectorWithZeroCoordinateNeverMatches) {
    // Each box holds one grid sector with a zero coordinate, whose identifier would be 0.
    const ScanBox boxes[] = {
        {-296100000, 500000, 8700000, 10, 10, 10},    // sector (-296600000, 0, 8200000)
        {-296500000, 175300000, 500000, 10, 10, 10},  // sector (-297000000, 174800000, 0)
    };
    for (const ScanBox& box : boxes) {
        EXPECT_EQ(SearchSectors(box, 0.0).search_status, -1) << box.x_origin;
        EXPECT_EQ(SearchSectors(box, -0.0).search_status, -1) << box.x_origin;
    }
}

TEST(BoxOrigin, WorkedValues) {
    struct Case {
        double centre;
        int16_t range;
        int32_t origin;
    };
    const Case cases[] = {
        {3797120, 100, -1200000},
        {-4352112, 100, -9300000},
        {-925018, 100, -5900000},
        {50000, 10, -400000},  // -4.5 truncates to -4
        {-50000, 10, -500000},
        {0, 10, -500000},
        {0, 11, -500000},        // -5.5 truncates to -5
        {-100000, 10, -600000},  // command-line Y 100000, negated
        // Far out the product with 100000 wraps as an int32.
        {-2147483648.0, 32767, 509167296},  // -37858 x 100000 + 2^32
    };
    for (const Case& c : cases) EXPECT_EQ(BoxOrigin(c.centre, c.range), c.origin) << c.centre;
}

// The star of one sector, and its identifier.
struct Target {
    int32_t X, Y, Z;
    StarPosition star;
    double id;
};

Target TargetOf(int32_t X, int32_t Y, int32_t Z) {
    Target t{X, Y, Z, {}, 0.0};
    EXPECT_TRUE(PlaceStar(X, Y, Z, t.star));
    t.id = StarIdentifier(t.star.px, t.star.py, t.star.pz);
    return t;
}

void ExpectFoundAt(const SearchResult& r, const StarPosition& s) {
    EXPECT_EQ(r.search_status, 0);
    EXPECT_EQ(r.pos_x, s.px);
    EXPECT_EQ(r.pos_y, s.py);
    EXPECT_EQ(r.pos_z, s.pz);
}

TEST(SearchSectors, FindsWorkedStarsInTheirBoxes) {
    // Command-line Y 4400000 arrives negated.
    const ScanBox vekel{3700000, -4400000, -900000, 10, 10, 10};
    ExpectFoundAt(SearchSectors(vekel, 14140.23176190624), {3697488, -4416870, -865835});
    const ScanBox centre{0, 0, 0, 10, 10, 10};
    ExpectFoundAt(SearchSectors(centre, -0.125), {-50000, -50000, -50000});
    ExpectFoundAt(SearchSectors(centre, -4.68168955240896), {56784, -247947, 332520});
    // The first of those stars lies outside the box around the origin.
    EXPECT_EQ(SearchSectors(centre, 14140.23176190624).search_status, -1);
}

TEST(SearchSectors, BoxCoversExactlyRangeSectorsPerAxis) {
    // Centre 0, range 10: X sectors -500000 .. 400000; range 11 adds 500000.
    const Target first = TargetOf(-500000, 0, 0);
    const Target last = TargetOf(400000, 0, 0);
    const Target beyond = TargetOf(500000, 0, 0);
    const Target below = TargetOf(-600000, 0, 0);
    const ScanBox ten{0, 0, 0, 10, 10, 10};
    const ScanBox eleven{0, 0, 0, 11, 10, 10};
    ExpectFoundAt(SearchSectors(ten, first.id), first.star);
    ExpectFoundAt(SearchSectors(ten, last.id), last.star);
    EXPECT_EQ(SearchSectors(ten, beyond.id).search_status, -1);
    EXPECT_EQ(SearchSectors(ten, below.id).search_status, -1);
    ExpectFoundAt(SearchSectors(eleven, beyond.id), beyond.star);
    EXPECT_EQ(SearchSectors(eleven, below.id).search_status, -1);

    // The same along Y and Z: the box of ranges 10 around (0, -100000, 0) runs
    // over Y -600000 .. 300000.
    const ScanBox shifted{0, -100000, 0, 10, 10, 10};
    ExpectFoundAt(SearchSectors(shifted, TargetOf(0, -600000, 0).id), TargetOf(0, -600000, 0).star);
    ExpectFoundAt(SearchSectors(shifted, TargetOf(0, 300000, 400000).id), TargetOf(0, 300000, 400000).star);
    EXPECT_EQ(SearchSectors(shifted, TargetOf(0, 400000, 0).id).search_status, -1);
    EXPECT_EQ(SearchSectors(shifted, TargetOf(0, 0, 500000).id).search_status, -1);
}

// The star_id whose window edge `edge` (low when sign is -1, high when +1) lands
// exactly on `id`.
double StarIdWithEdgeAt(double id, int sign) {
    double s = id - sign * ID_SCALE;
    for (int i = 0; i < 64; ++i) {
        const double edge = sign < 0 ? s - ID_SCALE : s + ID_SCALE;
        if (edge == id) return s;
        s = std::nextafter(s, edge < id ? INFINITY : -INFINITY);
    }
    ADD_FAILURE() << "no star_id puts the edge on " << id;
    return s;
}

TEST(SearchSectors, WindowIncludesLowAndExcludesHigh) {
    const Target t = TargetOf(3700000, -4400000, -900000);
    const ScanBox box{3700000, -4400000, -900000, 10, 10, 10};

    const double low_on_id = StarIdWithEdgeAt(t.id, -1);
    ASSERT_EQ(low_on_id - ID_SCALE, t.id);
    ExpectFoundAt(SearchSectors(box, low_on_id), t.star);
    // One step further and the identifier falls below low.
    EXPECT_EQ(SearchSectors(box, std::nextafter(low_on_id, INFINITY)).search_status, -1);

    const double high_on_id = StarIdWithEdgeAt(t.id, +1);
    ASSERT_EQ(high_on_id + ID_SCALE, t.id);
    EXPECT_EQ(SearchSectors(box, high_on_id).search_status, -1);
    ExpectFoundAt(SearchSectors(box, std::nextafter(high_on_id, INFINITY)), t.star);
}

TEST(SearchSectors, FirstMatchInVisitOrderWins) {
    // Sectors with X + Z = 0 mix nothing, so these two give the same identifier.
    const Target first = TargetOf(-2300000, -2100000, 2300000);
    const Target second = TargetOf(-2200000, -2300000, 2200000);
    ASSERT_EQ(first.id, second.id);
    ASSERT_NE(first.star.px, second.star.px);

    // X runs -2300000 .. -1400000: both sectors inside, the lower X comes first.
    const ScanBox both{-1800000, -2000000, 2700000, 10, 10, 10};
    ExpectFoundAt(SearchSectors(both, first.id), first.star);
    // X runs -2200000 .. -1300000: only the second one is left.
    const ScanBox later{-1700000, -2000000, 2700000, 10, 10, 10};
    ExpectFoundAt(SearchSectors(later, first.id), second.star);
}

TEST(SearchSectors, IdentifierThatIsNoNumberNeverMatches) {
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), INFINITY, -INFINITY};
    const ScanBox box{0, 0, 0, 10, 10, 10};
    for (const double v : values) {
        const SearchResult r = SearchSectors(box, v);
        EXPECT_EQ(r.search_status, -1) << v;
    }
}

TEST(SearchSectors, RangesAreUnsignedSixteenBitCounts) {
    // A range of 32767 along X from the origin's low end still finds a star near
    // its far end; the count never turns negative.
    const ScanBox wide{0, 0, 0, 32767, 10, 10};
    const int32_t x0 = BoxOrigin(0, 32767);
    const Target far_end = TargetOf(int32_t(uint32_t(x0) + 32766u * uint32_t(SECTOR_SIZE)), 0, 0);
    ExpectFoundAt(SearchSectors(wide, far_end.id), far_end.star);
}

}  // namespace
