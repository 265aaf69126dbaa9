/*
 * Checks the exact bytes of star records, result slots and text lines, and the rules that decide
 * which slot or line is written for each outcome. Expected bytes are spelled out in the tests or
 * built with the fixture's helpers. Names go in as byte strings turned into fixed-size fields, and
 * encoded results come back as byte strings, so a NUL or any byte after it counts in a comparison.
 * The tests work in memory, without files, and share no state, so their order does not matter.
 */
#include "starsift/files/star_map_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "starsift/tests/scan_fixture.h"

using starsift::ApplySlotRules;
using starsift::DecodeMappedRecord;
using starsift::DecodeStarRecord;
using starsift::EncodeMappedRecord;
using starsift::EncodeStarRecord;
using starsift::FoundLine;
using starsift::IsStar;
using starsift::NameField;
using starsift::NameText;
using starsift::PlaceholderLine;
using starsift::PlaceholderSlot;
using starsift::SlotBytes;
using starsift::SlotHoldsName;
using starsift::SlotWrites;
using starsift::StarOutcome;
using starsift::StarRecordBytes;

namespace {

using namespace scan_fixture;

// The bytes must be exactly as long as a NameField, padding and kind letter included, because the
// copy takes field.size() bytes.
NameField Field(const Bytes& bytes) {
    NameField field{};
    EXPECT_EQ(bytes.size(), field.size());
    std::memcpy(field.data(), bytes.data(), field.size());
    return field;
}

// N is deduced from the argument, so one helper serves name fields, records, slots and lines.
// Passing the length keeps NUL bytes that a C-string constructor would stop at.
template <size_t N>
Bytes AsBytes(const std::array<uint8_t, N>& array) {
    return Bytes(reinterpret_cast<const char*>(array.data()), N);
}

TEST(StarRecord, DecodesIdentifierNameAndKind) {
    struct Case {
        double id;
        Bytes field;
        bool star;
        std::string name;
    };
    // The kind letter is read from byte 21 even when the name runs through it.
    // "TwentyOneCharacterNamS12" has S there and is a star, while "TwentyFourCharacterStar!" has
    // 'a' there and is not. In the last case the S at byte 18 has no say; the one at byte 21 does.
    const Case cases[] = {
        {-0.125, NameBytes("ABC"), true, "ABC"},
        {14140.23176190624, NameBytes("Vekel Prime", 'P'), false, "Vekel Prime"},
        {1e300, NameBytes("no kind letter", '\0'), false, "no kind letter"},
        // No NUL at all: the whole 24 bytes are the name, byte 21 the kind letter.
        {-1.0, Bytes("TwentyFourCharacterStar!"), false, "TwentyFourCharacterStar!"},
        {2.0, Bytes("TwentyOneCharacterNamS12"), true, "TwentyOneCharacterNamS12"},
        // Bytes after the NUL are not part of the name.
        {3.0, Bytes("AB\0trailing bytes S..", 21) + "S..", true, "AB"},
    };
    for (const Case& c : cases) {
        StarRecordBytes raw;
        const Bytes bytes = Le64(c.id) + c.field;
        // A fatal check, so the copy below never runs with a wrong length: 8 bytes of identifier
        // and 24 of name field must fill the record.
        ASSERT_EQ(bytes.size(), raw.size());
        std::memcpy(raw.data(), bytes.data(), raw.size());
        const StarRecord record = DecodeStarRecord(raw);
        EXPECT_EQ(record.star_id, c.id) << c.name;
        EXPECT_EQ(AsBytes(record.name_field), c.field) << c.name;
        EXPECT_EQ(IsStar(record), c.star) << c.name;
        EXPECT_EQ(NameText(record.name_field), c.name);
        // Encoding must also give back the bytes after the NUL, which NameText drops.
        EXPECT_EQ(AsBytes(EncodeStarRecord(record)), bytes) << c.name;
    }
}

// NaN is unequal even to itself, so the encoded identifier is compared as bytes and the decoded
// one with isnan.
TEST(StarRecord, KeepsTheIdentifierBitForBit) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    StarRecord record;
    record.star_id = nan;
    const StarRecordBytes raw = EncodeStarRecord(record);
    EXPECT_EQ(AsBytes(raw).substr(0, 8), Le64(nan));
    EXPECT_TRUE(std::isnan(DecodeStarRecord(raw).star_id));
}

TEST(MappedRecord, FoundSlotLayout) {
    MappedRecord record;
    record.pos_x = 56784;
    record.pos_y = -247947;
    record.pos_z = 332520;
    record.search_status = 0;
    record.name_field = Field(NameBytes("Deneb Far"));
    const SlotBytes slot = EncodeMappedRecord(record);
    // Comparing with independently built bytes pins the field order; a round trip alone would
    // still pass if encoder and decoder swapped the same two fields.
    EXPECT_EQ(AsBytes(slot), Slot(56784, -247947, 332520, "Deneb Far"));

    const MappedRecord back = DecodeMappedRecord(slot);
    EXPECT_EQ(back.pos_x, 56784);
    EXPECT_EQ(back.pos_y, -247947);
    EXPECT_EQ(back.pos_z, 332520);
    EXPECT_EQ(back.search_status, 0);
    EXPECT_TRUE(SlotHoldsName(slot, record.name_field));
}

TEST(MappedRecord, PlaceholderMatchesNoStar) {
    EXPECT_EQ(AsBytes(PlaceholderSlot()), ZeroSlot());
    // Even a star whose name text is empty has its S at byte 21.
    EXPECT_FALSE(SlotHoldsName(PlaceholderSlot(), Field(NameBytes(""))));
}

TEST(MappedRecord, NameMatchComparesAllTwentyFourBytes) {
    const SlotBytes slot = EncodeMappedRecord({1, 2, 3, 0, Field(NameBytes("ABC"))});
    struct Case {
        Bytes field;
        bool same;
    };
    // The fourth field also reads as "ABC" with S at byte 21 (5 + 16 bytes come before it); only
    // the x at byte 4 makes it differ.
    const Case cases[] = {
        {NameBytes("ABC"), true},
        {NameBytes("ABD"), false},
        {NameBytes("ABC", 'P'), false},                                     // the kind letter counts
        {Bytes("ABC\0x", 5) + Bytes(16, '\0') + Bytes("S\0\0", 3), false},  // so do bytes after the NUL
        {NameBytes("ABCD"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(SlotHoldsName(slot, Field(c.field)), c.same);
}

TEST(MapLine, FoundAndPlaceholderTexts) {
    struct Case {
        Bytes field;
        int32_t x, y, z;
        Bytes found_line;
        Bytes placeholder_line;
    };
    // Text is padded with spaces to 60 characters, then CR LF, 62 bytes in all.
    // "ABC,-50000,-50000,-50000" has 24 characters and gets 36 spaces; the longest text, 24 + 3 *
    // (1 + 11) = 60, gets none. The percent signs must come out unchanged, so a name can't serve
    // as a format string.
    const Case cases[] = {
        {NameBytes("ABC"), -50000, -50000, -50000, "ABC,-50000,-50000,-50000" + Bytes(36, ' ') + "\r\n",
         "ABC" + Bytes(57, ' ') + "\r\n"},
        {NameBytes("100%s %d"), 1, 0, -1, "100%s %d,1,0,-1" + Bytes(45, ' ') + "\r\n",
         "100%s %d" + Bytes(52, ' ') + "\r\n"},
        // The longest text: 24 characters of name and three 11-character numbers.
        {Bytes("NameWithoutAnyNulByteSXY"), INT32_MIN, INT32_MIN, -2147483647,
         "NameWithoutAnyNulByteSXY,-2147483648,-2147483648,-2147483647\r\n",
         "NameWithoutAnyNulByteSXY" + Bytes(36, ' ') + "\r\n"},
        {NameBytes(""), 7, 8, 9, ",7,8,9" + Bytes(54, ' ') + "\r\n", Bytes(60, ' ') + "\r\n"},
    };
    for (const Case& c : cases) {
        const NameField field = Field(c.field);
        EXPECT_EQ(AsBytes(FoundLine(field, c.x, c.y, c.z)), c.found_line);
        EXPECT_EQ(AsBytes(PlaceholderLine(field)), c.placeholder_line);
    }
}

TEST(SlotRules, EachOutcomeWithPresentAndMissingSlots) {
    const NameField field = Field(NameBytes("ABC"));
    const MappedRecord record{-50000, -50000, -50000, 0, field};
    const Bytes found_slot = Slot(-50000, -50000, -50000, "ABC");
    const Bytes found_line = Line("ABC,-50000,-50000,-50000");
    const Bytes placeholder_line = Line("ABC");
    const Bytes none;  // left as it is

    struct Case {
        StarOutcome outcome;
        bool slot_present, line_present;
        Bytes slot, line;
    };
    // Found writes both parts whether or not they are present. NotFound and Filtered fill in only
    // what is missing, so a slot or line from an earlier run is kept. The same record goes in for
    // each outcome, yet placeholders must carry none of its coordinates.
    const Case cases[] = {
        {StarOutcome::AlreadyMapped, true, true, none, none},
        // A line missing behind a mapped slot is rebuilt from the slot.
        {StarOutcome::AlreadyMapped, true, false, none, found_line},
        {StarOutcome::Found, true, true, found_slot, found_line},
        {StarOutcome::Found, false, false, found_slot, found_line},
        {StarOutcome::Found, false, true, found_slot, found_line},
        {StarOutcome::NotFound, true, true, none, none},
        {StarOutcome::NotFound, false, false, ZeroSlot(), placeholder_line},
        {StarOutcome::NotFound, true, false, none, placeholder_line},
        {StarOutcome::NotFound, false, true, ZeroSlot(), none},
        {StarOutcome::Filtered, true, true, none, none},
        {StarOutcome::Filtered, false, false, ZeroSlot(), placeholder_line},
        {StarOutcome::Filtered, true, false, none, placeholder_line},
    };
    for (const Case& c : cases) {
        const SlotWrites writes = ApplySlotRules(c.outcome, record, c.slot_present, c.line_present);
        SCOPED_TRACE(testing::Message() << int(c.outcome) << " slot " << c.slot_present << " line " << c.line_present);
        // A write that is not requested becomes empty bytes and so equals none; a real slot or
        // line has a fixed, nonzero length and can't be mistaken for it.
        EXPECT_EQ(writes.slot ? AsBytes(*writes.slot) : none, c.slot);
        EXPECT_EQ(writes.line ? AsBytes(*writes.line) : none, c.line);
    }
}

}  // namespace
