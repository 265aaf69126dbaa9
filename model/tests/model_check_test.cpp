/*
 * Checks the wording that tells how a model file's length and count field disagree. Each test
 * makes some bytes, passes them with a file length through CheckModelBytes, and compares the line
 * ModelDeparture gives for the facts. The polygon data stays zero where the bytes are built here,
 * since the expected lines depend on the count and the length alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/model_check.h"

namespace {

// The first two bytes of a file announcing count polygons.
std::vector<uint8_t> CountBytes(int16_t count, size_t length) {
    std::vector<uint8_t> bytes(length, 0);
    // The low byte goes first, as in the file; -5 becomes 0xFFFB and is stored as FB, FF. A length
    // of 0 or 1 leaves the count incomplete.
    if (length >= 1) bytes[0] = static_cast<uint8_t>(uint16_t(count) & 0xFF);
    if (length >= 2) bytes[1] = static_cast<uint8_t>(uint16_t(count) >> 8);
    return bytes;
}

// The expected places follow from the layout. With 3 polygons coordY starts at 53, so 60 bytes
// hold 7 of its bytes: one whole float and part of slot 1. Colour starts at 149, so 151 bytes end
// at polygon 2. A count out of range is told instead of any short or long length.
TEST(ModelCheck, SaysInOneLineWhatAFileDepartsIn) {
    struct Case {
        int16_t count;
        int64_t length;
        const char* line;
    };
    // clang-format off
    const Case cases[] = {
        {0, 2, ""},
        {3, 152, ""},
        {1000, 50002, ""},
        {0, 0, "short: 0 bytes, not even the 2-byte count"},
        {0, 1, "short: 1 byte, not even the 2-byte count"},
        {3, 2, "short: 2 bytes where a count of 3 needs 152; the file ends in the vertexCount block at polygon 0: "
               "the rest of vertexCount, coordX, coordY, coordZ and colour are missing"},
        {3, 60, "short: 60 bytes where a count of 3 needs 152; the file ends in the coordY block at slot 1: the rest "
                "of coordY, coordZ and colour are missing"},
        {3, 151, "short: 151 bytes where a count of 3 needs 152; the file ends in the colour block at polygon 2: the "
                 "rest of colour is missing"},
        {3, 153, "long: 1 byte after the 152 that a count of 3 needs; the editor ignores them"},
        {3, 160, "long: 8 bytes after the 152 that a count of 3 needs; the editor ignores them"},
        {-5, 2, "count out of range: the count field holds -5, the format allows 0 to 1000; the file has 2 bytes"},
        {1001, 50052, "count out of range: the count field holds 1001, the format allows 0 to 1000; the file has "
                      "50052 bytes"},
    };
    // clang-format on
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = CountBytes(c.count, size_t(c.length));
        const model::ModelFileCheck facts = model::CheckModelBytes(bytes.data(), bytes.size(), c.length);
        EXPECT_EQ(model::ModelDeparture(facts), c.line) << c.length << " bytes, count " << c.count;
    }
}

// Text that is no model: "hello" holds 0x6568 in its count field.
TEST(ModelCheck, TextReadsAsItsCountField) {
    const std::string text = "hello";
    const model::ModelFileCheck facts =
        model::CheckModelBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size(), int64_t(text.size()));
    EXPECT_TRUE(facts.countPresent);
    // 'h' is 0x68 and 'e' is 0x65, so low byte first they give 101 * 256 + 104 = 25960.
    EXPECT_EQ(facts.announcedCount, 25960);
    EXPECT_EQ(model::ModelDeparture(facts),
              "count out of range: the count field holds 25960, the format allows 0 to 1000; the file has 5 bytes");
}

// The file can be longer than the bytes looked at (a reader stops at the largest
// file a count can announce); the length decides.
TEST(ModelCheck, TheFileLengthDecidesNotTheBytesLookedAt) {
    const std::vector<uint8_t> bytes = CountBytes(2, 102);
    // Only the two count bytes are passed, yet nothing is told as missing, because the stated
    // length is the full 2 + 50 * 2 = 102.
    EXPECT_EQ(model::ModelDeparture(model::CheckModelBytes(bytes.data(), 2, 102)), "");
    EXPECT_EQ(model::ModelDeparture(model::CheckModelBytes(bytes.data(), bytes.size(), 5000000)),
              "long: 4999898 bytes after the 102 that a count of 2 needs; the editor ignores them");
}

}  // namespace
