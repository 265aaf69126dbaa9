#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zmdtool/formats/model_report.h"
#include "zmdtool/tests/model_fixture.h"

namespace {

TEST(ModelReport, NamesEveryWayAFileDepartsFromTheFormat) {
    struct Case {
        int64_t length;
        int32_t count;
        const char* text;
    };
    const Case cases[] = {
        {2, 0, ""},
        {152, 3, ""},
        {50002, 1000, ""},
        {0, 0, "short: 0 bytes, not even the 2-byte count\n"},
        {1, 0, "short: 1 byte, not even the 2-byte count\n"},
        {2, 3,
         "short: 2 bytes where a count of 3 needs 152; the file ends in the vertexCount block at polygon 0: the rest "
         "of vertexCount, coordX, coordY, coordZ and colour are missing\n"},
        {60, 3,
         "short: 60 bytes where a count of 3 needs 152; the file ends in the coordY block at slot 1: the rest of "
         "coordY, coordZ and colour are missing\n"},
        {151, 3,
         "short: 151 bytes where a count of 3 needs 152; the file ends in the colour block at polygon 2: the rest "
         "of colour is missing\n"},
        {153, 3, "long: 1 byte after the 152 that a count of 3 needs; the editor ignores them\n"},
        {160, 3, "long: 8 bytes after the 152 that a count of 3 needs; the editor ignores them\n"},
        {2, -5, "count out of range: the count field holds -5, the format allows 0 to 1000; the file has 2 bytes\n"},
        {50052, 1001,
         "count out of range: the count field holds 1001, the format allows 0 to 1000; the file has 50052 bytes\n"},
    };
    for (const Case& c : cases) {
        ModelFileFacts facts;
        facts.path = "M.ZMD";
        facts.fileLength = c.length;
        facts.announcedCount = c.count;
        EXPECT_EQ(DescribeDepartures(facts), c.text) << c.length << " bytes, count " << c.count;
    }
}

TEST(ModelReport, CountsCornersColoursBoxAndSharedCornersOfWhatIsLoaded) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    FillModel({
        {3, 32, {{0, 0, 0}, {30, 0, 0}, {0, 30, 0}, {99, 99, 99}}},        // the fourth slot plays no part
        {4, 32, {{-0.0f, 0, 0}, {30, 0, 0}, {30, 30, 0.5f}, {0, 30, 0}}},  // -0 meets 0
        {2, 70, {{30, 0, 0}, {-12.25f, 4, 1e-7f}, {0, 0, 0}, {0, 0, 0}}},
        {9, 255, {{1, 2, 3}, {1, 2, 3}, {nan, 0, 0}, {5, 5, 5}}},  // four slots looked at, NaN meets nothing
        {0, 192, {{500, 500, 500}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {3, 63, {{1, 2, 3}, {7, 7, 7}, {8, 8, 8}, {0, 0, 0}}},
    });
    ModelFileFacts facts;
    facts.path = "M.ZMD";
    facts.fileLength = 2 + 50 * 6;
    facts.announcedCount = 6;
    const std::string expected =
        "file:         M.ZMD, 302 bytes\n"
        "polygons:     6\n"
        "corners:      0: 1, 1: 0, 2: 1, 3: 2, 4: 1, above 4: 1\n"
        "bounding box: x -12.25 .. 30, y 0 .. 30, z 0 .. 8 (1 corner with a coordinate that is not finite left out)\n"
        "colours:\n"
        "  green  shade 32: 2, shade 63: 1\n"
        "  red    shade 6: 1\n"
        "  blue   shade 0: 1, shade 63: 1\n"
        "coincident corners: 4 positions shared by 10 corners (polygon.corner)\n"
        "  (0, 0, 0): 0.0 1.0\n"
        "  (0, 30, 0): 0.2 1.3\n"
        "  (1, 2, 3): 3.0 3.1 5.0\n"
        "  (30, 0, 0): 0.1 1.1 2.0\n"
        "not drawn (corner count other than 3 or 4): 2..4\n"
        "colour 255, the outline marker (later polygons stop their fill at it): 3\n"
        "coordinates that are not finite: 3\n"
        "format:       as it should be, 302 bytes for 6 polygons\n";
    EXPECT_EQ(DescribeModel(facts), expected);
}

}  // namespace
