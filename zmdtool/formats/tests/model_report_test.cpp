/*
 * Loads polygons into the shared model, or lays out raw file bytes, and compares the report text
 * with what is expected, word for word. A file's departures go from its bytes through
 * CheckModelBytes into the facts, and DescribeDepartures turns them into a line. DescribeModel is
 * given only the facts, so FillModel has to put the polygons in place before it is called.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "model/model_check.h"
#include "zmdtool/formats/model_report.h"
#include "zmdtool/tests/model_fixture.h"

using zmdtool::DescribeDepartures;
using zmdtool::DescribeModel;
using zmdtool::FillModel;
using zmdtool::ModelFileFacts;

namespace {

// The departures are the model's own checks, whose words model_check_test.cpp
// holds: a file as the format says gives nothing, any other file their one line
// with its line break.
TEST(ModelReport, TellsTheModelChecksDepartureOnALine) {
    struct Case {
        int64_t length;
        int16_t count;
        bool departs;
    };
    // A file in order has 2 + 50 * count bytes, so 3 polygons need 152; 151 and 153 both depart.
    // 1001 polygons in 50052 bytes fit that sum and depart all the same, while 1000 pass. One byte
    // is too short to hold the count.
    const Case cases[] = {
        {2, 0, false}, {152, 3, false}, {50002, 1000, false}, {0, 0, true},   {1, 0, true},  {2, 3, true},
        {60, 3, true}, {151, 3, true},  {153, 3, true},       {160, 3, true}, {2, -5, true}, {50052, 1001, true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(size_t(c.length), 0);
        if (c.length >= 2) {  // the count, little-endian
            bytes[0] = static_cast<uint8_t>(uint16_t(c.count) & 0xFF);
            bytes[1] = static_cast<uint8_t>(uint16_t(c.count) >> 8);
        }
        ModelFileFacts facts;
        facts.path = "M.ZMD";
        facts.check = model::CheckModelBytes(bytes.data(), bytes.size(), c.length);
        const std::string line = model::ModelDeparture(facts.check);
        EXPECT_EQ(line.empty(), !c.departs) << c.length << " bytes, count " << c.count;
        EXPECT_EQ(DescribeDepartures(facts), c.departs ? line + "\n" : "") << c.length << " bytes, count " << c.count;
    }
}

TEST(ModelReport, CountsCornersColoursBoxAndSharedCornersOfWhatIsLoaded) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Only the corners a polygon's count covers take part, four at most: the 500s of polygon 4
    // (count 0) stay out of the box, and the zeros in the spare slots of polygon 2 do not join the
    // shared (0, 0, 0).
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
    // The facts are filled in by hand to agree with the six polygons, so that the format line
    // finds nothing to report.
    facts.check.fileLength = 2 + 50 * 6;
    facts.check.countPresent = true;
    facts.check.announcedCount = 6;
    // Each ramp has 64 shades: colour 70 is red shade 6 (70 - 64), and 255 is blue shade 63 (255 -
    // 192). The shared corners add up as 2 + 2 + 3 + 3 = 10.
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
