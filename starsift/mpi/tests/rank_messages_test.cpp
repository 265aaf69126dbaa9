// The messages between the ranks carry a batch and its results whole, and a
// message of the wrong length or with values no batch has is refused; the
// dispenser hands out every star once, in star-map order, in batches that shrink
// to single stars.
#include "starsift/mpi/rank_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "starsift/mpi/batch_dispenser.h"

using starsift::BatchDispenser;
using starsift::DecodeBatch;
using starsift::DecodeResults;
using starsift::EncodeBatch;
using starsift::EncodeResults;
using starsift::ItemRange;
using starsift::SearchMethod;
using starsift::SearchResult;
using starsift::StarBatch;

namespace {

// Encodes a batch and decodes it again, then compares field by field, so a value dropped, narrowed
// or put in another field's place on the way shows up.
TEST(RankMessages, ABatchComesBackAsItWasSent) {
    StarBatch batch;
    // Every origin and range differs, so two swapped fields cannot pass, and the negative range
    // checks that the sign survives.
    batch.box = {3797120.0, -4352112.0, -925018.0, 32767, 10, -3};
    batch.method = SearchMethod::Pruned;
    batch.portable_kernel = true;
    batch.star_ids = {-0.125, 1e9, std::numeric_limits<double>::quiet_NaN(), -0.0, 14140.23176190624};
    StarBatch back;
    std::string reason;
    ASSERT_TRUE(DecodeBatch(EncodeBatch(batch), back, reason)) << reason;
    EXPECT_EQ(back.box.x_origin, batch.box.x_origin);
    EXPECT_EQ(back.box.y_origin, batch.box.y_origin);
    EXPECT_EQ(back.box.z_origin, batch.box.z_origin);
    EXPECT_EQ(back.box.x_range, 32767);
    EXPECT_EQ(back.box.y_range, 10);
    EXPECT_EQ(back.box.z_range, -3);
    EXPECT_EQ(back.method, SearchMethod::Pruned);
    EXPECT_TRUE(back.portable_kernel);
    ASSERT_EQ(back.star_ids.size(), batch.star_ids.size());
    // A plain comparison would not do: NaN is unequal to itself, and -0.0 equals 0.0 even when its
    // sign has been lost.
    for (size_t i = 0; i < batch.star_ids.size(); ++i)  // bit for bit, NaN and -0 included
        EXPECT_EQ(std::memcmp(&back.star_ids[i], &batch.star_ids[i], 8), 0) << i;
}

TEST(RankMessages, ABatchOfTheWrongLengthOrValuesIsRefused) {
    StarBatch batch;
    batch.star_ids = {1.0, 2.0};
    const std::vector<uint8_t> good = EncodeBatch(batch);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The first three cases are ready here; the last two start as copies of the good message and
    // are spoilt below by index, so keep the order of this list in step with those lines.
    std::vector<Case> cases = {
        {"empty", {}},
        {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"a star missing", std::vector<uint8_t>(good.begin(), good.end() - 8)},
        {"a byte too many", good},
        {"an unknown method", good},
    };
    cases[3].bytes.push_back(0);
    // Three 8-byte origins and three 2-byte ranges fill bytes 0 to 29, which puts the method at
    // byte 30.
    cases[4].bytes[30] = 7;  // the method byte follows the origins and ranges
    for (const Case& c : cases) {
        StarBatch out;
        // A marker value: a decoder that cleared or partly filled its output before refusing the
        // message would lose it.
        out.star_ids = {42.0};
        std::string reason;
        EXPECT_FALSE(DecodeBatch(c.bytes, out, reason)) << c.what;
        EXPECT_FALSE(reason.empty()) << c.what;
        EXPECT_EQ(out.star_ids, std::vector<double>{42.0}) << c.what << ": untouched";
    }
}

TEST(RankMessages, ResultsComeBackAsTheyWereSentAndOnlyForTheirBatch) {
    // A found star, one not found (status -1), and positions at both ends of the 32-bit range.
    const std::vector<SearchResult> results = {
        {0, -50000, -50000, -50000}, {-1, 0, 0, 0}, {0, INT32_MIN, 7, INT32_MAX}};
    const std::vector<uint8_t> bytes = EncodeResults(results);
    std::vector<SearchResult> back;
    std::string reason;
    ASSERT_TRUE(DecodeResults(bytes, 3, back, reason)) << reason;
    ASSERT_EQ(back.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back[i].search_status, results[i].search_status);
        EXPECT_EQ(back[i].pos_x, results[i].pos_x);
        EXPECT_EQ(back[i].pos_y, results[i].pos_y);
        EXPECT_EQ(back[i].pos_z, results[i].pos_z);
    }
    // The caller states how many stars its batch had; the same three results are refused for a
    // batch of two or of four.
    EXPECT_FALSE(DecodeResults(bytes, 2, back, reason));
    EXPECT_FALSE(DecodeResults(bytes, 4, back, reason));
    std::vector<uint8_t> bad_status = bytes;
    // The first result's status starts at byte 0 and was 0, so this makes it 5, neither found nor
    // not found.
    bad_status[0] = 5;
    EXPECT_FALSE(DecodeResults(bad_status, 3, back, reason));
    EXPECT_NE(reason.find("status 5"), std::string::npos) << reason;
}

TEST(BatchDispenser, HandsOutEveryItemOnceInOrderInShrinkingBatches) {
    struct Case {
        int32_t stars, ranks;  // items: slabs of a box
        // For example 1000 / (4 * 2) = 125 and 60 / (4 * 4) rounds down to 3, while 5 / (4 * 2)
        // would round to 0 and is raised to 1.
        int32_t first;         // the first batch: a quarter of each rank's share
    };
    // clang-format off
    const Case cases[] = {
        {0,       2, 0},
        {1,       4, 1},
        {5,       2, 1},
        {60,      4, 3},
        {1000,    2, 125},
        {1 << 20, 8, 1 << 15},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stars) + " stars, " + std::to_string(c.ranks) + " ranks");
        BatchDispenser dispenser(c.stars, c.ranks);
        std::vector<int32_t> sizes;
        int32_t next = 0;
        // A range with a count of 0 means that nothing is left, and ends the loop.
        for (ItemRange r = dispenser.Next(); r.count > 0; r = dispenser.Next()) {
            // Each batch must start where the one before ended; with the total checked after the
            // loop, this rules out gaps and repeats.
            EXPECT_EQ(r.first, next);
            next += r.count;
            sizes.push_back(r.count);
        }
        EXPECT_EQ(next, c.stars);
        EXPECT_TRUE(dispenser.Empty());
        // With no items there is no batch, and front() and back() below need one.
        if (c.stars == 0) {
            EXPECT_TRUE(sizes.empty());
            continue;
        }
        EXPECT_EQ(sizes.front(), c.first);
        for (size_t i = 1; i < sizes.size(); ++i) EXPECT_LE(sizes[i], sizes[i - 1]) << i;
        // The tail is single stars, one round of them for every rank at least.
        const size_t singles = size_t(std::count(sizes.begin(), sizes.end(), 1));
        // With 1000 items and 2 ranks at least 7 batches must be singles; with 5 items and 2 ranks
        // the minimum is 5, so every batch is one.
        EXPECT_GE(singles, std::min(size_t(c.stars), size_t(4 * c.ranks) - 1));
        EXPECT_EQ(sizes.back(), 1);
    }
}

}  // namespace
