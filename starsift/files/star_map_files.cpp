/*
 * Converts star records, result slots and map lines between raw bytes and values, and decides what
 * a star's outcome writes to each result file. Integers are built byte by byte, so the layout does
 * not depend on the host's byte order. ApplySlotRules ties the parts together: SlotRuleKinds says
 * which of slot and line is due, then the encoders produce only those bytes. No state is kept
 * between calls.
 */
#include "starsift/files/star_map_files.h"

#include <charconv>
#include <cstring>

namespace starsift {

int32_t DecodeInt32(const uint8_t* bytes) {
    // Each byte is widened to unsigned before its shift, because a top byte of 128 or more shifted
    // by 24 would not fit an int. Bytes 01 02 00 00 give 1 + 2 * 256 = 513.
    const uint32_t u =
        uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return static_cast<int32_t>(u);
}

void EncodeInt32(int32_t value, uint8_t* bytes) {
    const uint32_t u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(u >> (8 * i));
}

StarRecord DecodeStarRecord(const StarRecordBytes& bytes) {
    StarRecord record;
    uint64_t bits = 0;
    // Runs from byte 7 down so that byte 0 ends up lowest. The bits are then copied, not
    // converted, into the double, which preserves every pattern.
    for (int i = 7; i >= 0; --i) bits = bits << 8 | bytes[i];
    std::memcpy(&record.star_id, &bits, sizeof bits);
    std::memcpy(record.name_field.data(), bytes.data() + 8, NAME_FIELD_SIZE);
    return record;
}

StarRecordBytes EncodeStarRecord(const StarRecord& record) {
    StarRecordBytes bytes{};
    uint64_t bits = 0;
    std::memcpy(&bits, &record.star_id, sizeof bits);
    for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(bits >> (8 * i));
    std::memcpy(bytes.data() + 8, record.name_field.data(), NAME_FIELD_SIZE);
    return bytes;
}

bool IsStar(const StarRecord& record) { return record.name_field[KIND_LETTER_INDEX] == STAR_KIND; }

std::string NameText(const NameField& name_field) {
    size_t length = 0;
    while (length < name_field.size() && name_field[length] != 0) ++length;
    return std::string(reinterpret_cast<const char*>(name_field.data()), length);
}

SlotBytes EncodeMappedRecord(const MappedRecord& record) {
    // The zero fill matters: bytes 16 to 19 belong to no field and are written by nothing below.
    SlotBytes bytes{};
    EncodeInt32(record.pos_x, bytes.data() + 0);
    EncodeInt32(record.pos_y, bytes.data() + 4);
    EncodeInt32(record.pos_z, bytes.data() + 8);
    EncodeInt32(record.search_status, bytes.data() + 12);
    std::memcpy(bytes.data() + MAPPED_NAME_OFFSET, record.name_field.data(), NAME_FIELD_SIZE);
    return bytes;
}

MappedRecord DecodeMappedRecord(const SlotBytes& bytes) {
    MappedRecord record;
    record.pos_x = DecodeInt32(bytes.data() + 0);
    record.pos_y = DecodeInt32(bytes.data() + 4);
    record.pos_z = DecodeInt32(bytes.data() + 8);
    record.search_status = DecodeInt32(bytes.data() + 12);
    std::memcpy(record.name_field.data(), bytes.data() + MAPPED_NAME_OFFSET, NAME_FIELD_SIZE);
    return record;
}

SlotBytes PlaceholderSlot() { return SlotBytes{}; }

// Bytes after the first NUL count too, so two fields with the same NameText but different tails do
// not match.
bool SlotHoldsName(const SlotBytes& slot, const NameField& name_field) {
    return std::memcmp(slot.data() + MAPPED_NAME_OFFSET, name_field.data(), NAME_FIELD_SIZE) == 0;
}

// "%s,%ld,%ld,%ld" put together by hand: the name text, then each number as %ld
// writes it (std::to_chars gives the same digits and sign), without a format
// string to read for every line of a large map.
LineBytes FoundLine(const NameField& name_field, int32_t pos_x, int32_t pos_y, int32_t pos_z) {
    LineBytes line;
    // Filling with blanks first pads the text, as neither the copy nor std::to_chars writes a
    // terminating NUL. Name ABC at 1, -2, 3 gives "ABC,1,-2,3" and 50 blanks.
    line.fill(' ');
    size_t length = 0;
    while (length < name_field.size() && name_field[length] != 0) ++length;
    std::memcpy(line.data(), name_field.data(), length);
    char* at = reinterpret_cast<char*>(line.data()) + length;
    char* const end = reinterpret_cast<char*>(line.data()) + MAP_TEXT_WIDTH;
    for (const int32_t value : {pos_x, pos_y, pos_z}) {
        *at++ = ',';
        at = std::to_chars(at, end, value).ptr;  // 24 + 3 x 12 characters always fit in 60
    }
    line[MAP_TEXT_WIDTH] = '\r';
    line[MAP_TEXT_WIDTH + 1] = '\n';
    return line;
}

LineBytes PlaceholderLine(const NameField& name_field) {
    LineBytes line;
    line.fill(' ');
    size_t length = 0;
    while (length < name_field.size() && name_field[length] != 0) ++length;
    std::memcpy(line.data(), name_field.data(), length);
    line[MAP_TEXT_WIDTH] = '\r';
    line[MAP_TEXT_WIDTH + 1] = '\n';
    return line;
}

bool IsSoundLine(const LineBytes& line) {
    // Once the line end has been checked, only the 60 text bytes need searching for a zero.
    if (line[MAP_TEXT_WIDTH] != '\r' || line[MAP_TEXT_WIDTH + 1] != '\n') return false;
    return std::memchr(line.data(), 0, size_t(MAP_TEXT_WIDTH)) == nullptr;
}

SlotWriteKinds SlotRuleKinds(StarOutcome outcome, bool slot_present, bool line_present) {
    switch (outcome) {
        // The slot already holds this star's record and is left alone; only a missing line is made
        // good.
        case StarOutcome::AlreadyMapped: return {false, !line_present};
        // Both are written even when present, so a placeholder from an earlier run gives way to
        // the position.
        case StarOutcome::Found: return {true, true};
        case StarOutcome::NotFound:
        // Whatever is present stays, and placeholders fill only what is missing.
        case StarOutcome::Filtered: return {!slot_present, !line_present};
    }
    // Reached only by a value outside the enumeration, for which nothing is written.
    return {};
}

SlotWrites ApplySlotRules(StarOutcome outcome, const MappedRecord& record, bool slot_present, bool line_present) {
    const SlotWriteKinds kinds = SlotRuleKinds(outcome, slot_present, line_present);
    const bool found = outcome == StarOutcome::Found;
    SlotWrites writes;
    // For AlreadyMapped the line is rebuilt from the position in the slot read back, so `record`
    // must be filled in for that outcome too. For the other two unplaced outcomes only its name is
    // used.
    if (kinds.line)
        writes.line = found || outcome == StarOutcome::AlreadyMapped
                          ? FoundLine(record.name_field, record.pos_x, record.pos_y, record.pos_z)
                          : PlaceholderLine(record.name_field);
    if (kinds.slot) writes.slot = found ? EncodeMappedRecord(record) : PlaceholderSlot();
    return writes;
}

}  // namespace starsift
