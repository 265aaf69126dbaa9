#include "starsift/sector_search.h"

#include <gtest/gtest.h>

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

TEST(BoxOrigin, WorkedValues) {
    EXPECT_EQ(BoxOrigin(3797120, 100), -1200000);
    EXPECT_EQ(BoxOrigin(-4352112, 100), -9300000);
    EXPECT_EQ(BoxOrigin(-925018, 100), -5900000);
    EXPECT_EQ(BoxOrigin(50000, 10), -400000);
    EXPECT_EQ(BoxOrigin(-50000, 10), -500000);
    EXPECT_EQ(BoxOrigin(0, 10), -500000);
    EXPECT_EQ(BoxOrigin(0, 11), -500000);
}

}  // namespace
