// The three star-map files and the rules for their slots.
// STARMAP.BIN: int32 data_end, then 32-byte StarRecords (float64 star_id, 24-byte
// name_field whose byte 21 is the kind letter, S for a star). STARMAP2.BIN: one
// 44-byte MappedRecord slot per star; STARMAP.TXT: one 62-byte MapLine per star,
// 60 characters of text filled with blanks, then CR LF. Star k (counting star
// records only) owns slot k of both result files. Little-endian, raw bytes.
// Pure: encoding, decoding and the per-slot decisions; the run does the I/O.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace starsift {

constexpr int32_t DATA_END_SIZE = 4;  // the int32 at the start of STARMAP.BIN
constexpr int32_t STAR_RECORD_SIZE = 32;
constexpr int32_t NAME_FIELD_SIZE = 24;
constexpr int32_t KIND_LETTER_INDEX = 21;  // within name_field
constexpr uint8_t STAR_KIND = 'S';
constexpr int32_t MAPPED_RECORD_SIZE = 44;
constexpr int32_t MAPPED_NAME_OFFSET = 20;
constexpr int32_t MAP_LINE_SIZE = 62;
constexpr int32_t MAP_TEXT_WIDTH = 60;

using NameField = std::array<uint8_t, NAME_FIELD_SIZE>;
using StarRecordBytes = std::array<uint8_t, STAR_RECORD_SIZE>;
using SlotBytes = std::array<uint8_t, MAPPED_RECORD_SIZE>;
using LineBytes = std::array<uint8_t, MAP_LINE_SIZE>;

}  // namespace starsift

struct StarRecord {
    double star_id = 0.0;
    starsift::NameField name_field{};
};

struct MappedRecord {
    int32_t pos_x = 0, pos_y = 0, pos_z = 0;
    int32_t search_status = 0;
    starsift::NameField name_field{};  // the four reserved bytes before it are always zero
};

namespace starsift {

int32_t DecodeInt32(const uint8_t* bytes);
void EncodeInt32(int32_t value, uint8_t* bytes);

StarRecord DecodeStarRecord(const StarRecordBytes& bytes);
StarRecordBytes EncodeStarRecord(const StarRecord& record);

// True when the record's kind letter is S; every other record is passed over.
bool IsStar(const StarRecord& record);

// name_field up to its first NUL, or all 24 bytes when it holds none.
std::string NameText(const NameField& name_field);

SlotBytes EncodeMappedRecord(const MappedRecord& record);
MappedRecord DecodeMappedRecord(const SlotBytes& bytes);

// 44 zero bytes: its name never equals a star's, which holds the S at byte 21.
SlotBytes PlaceholderSlot();

// Bytes 20..43 of the slot equal all 24 bytes of name_field.
bool SlotHoldsName(const SlotBytes& slot, const NameField& name_field);

// "%s,%ld,%ld,%ld" of name text and position, blank-filled to 60, then CR LF.
LineBytes FoundLine(const NameField& name_field, int32_t pos_x, int32_t pos_y, int32_t pos_z);
// The name text alone, blank-filled to 60, then CR LF.
LineBytes PlaceholderLine(const NameField& name_field);

// A line the run keeps: CR LF at offsets 60 and 61 and no zero byte in its text.
// Anything else (zero bytes where another program cut the file or left a hole, a
// line out of step) counts as missing and is written as a missing line is.
bool IsSoundLine(const LineBytes& line);

// What became of star k; decided by the run.
enum class StarOutcome {
    AlreadyMapped,  // slot k holds the star's name
    Found,          // the search placed it
    NotFound,       // the search did not place it
    Filtered,       // the name filter passed over it
};

// What to write into slot k of each result file; nothing means leave it.
struct SlotWrites {
    std::optional<SlotBytes> slot;
    std::optional<LineBytes> line;
};

// Which of slot and line the slot rules write for an outcome, without their bytes.
struct SlotWriteKinds {
    bool slot = false, line = false;
};
SlotWriteKinds SlotRuleKinds(StarOutcome outcome, bool slot_present, bool line_present);

// The slot rules. `record` is the slot read back (AlreadyMapped) or the star's
// new record (Found); its name_field is the star's. A slot or a line is present
// only when all its bytes are in the file; a missing one is written whole,
// never skipped, so no result file is ever left with a gap.
SlotWrites ApplySlotRules(StarOutcome outcome, const MappedRecord& record, bool slot_present, bool line_present);

}  // namespace starsift
