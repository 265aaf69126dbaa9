// What the three star-map files hold, record by record: every record of
// STARMAP.BIN in file order (the same walk the scanner makes: a record starts
// below data_end and has all 32 bytes), and for each star record k the state of
// slot k of STARMAP2.BIN and of line k of STARMAP.TXT. Pure: the bytes come in,
// nothing is written anywhere.
//
// The walk reads the files in batches of records through ByteSource reads, so
// that its memory stays the same whatever the files' sizes: only the bytes up to
// data_end are read of STARMAP.BIN, and only the slots and lines of the batch's
// stars of the result files.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "starsift/search/sector_search.h"
#include "starsift/files/star_map_files.h"

namespace starmap {

using FileBytes = std::vector<uint8_t>;

// The three files as read; a result file that does not exist is empty here.
struct MapFiles {
    FileBytes map;
    std::optional<FileBytes> slots;  // STARMAP2.BIN
    std::optional<FileBytes> lines;  // STARMAP.TXT
};

enum class SlotState : uint8_t {
    Found,        // the slot holds the star's whole name field
    Placeholder,  // 44 zero bytes: searched (or filtered) without a position
    OtherName,    // any other 24 bytes where the name belongs
    Missing,      // the file ends before the slot
    Partial,      // the file ends inside the slot
};

enum class LineState : uint8_t {
    Found,        // the found-star line of this star's name and some position
    Placeholder,  // the star's name alone
    Other,        // any other 62 bytes
    Missing,
    Partial,
};

struct SectorCoords {
    int32_t x = 0, y = 0, z = 0;
};

struct SlotView {
    SlotState state = SlotState::Missing;
    int32_t bytes_present = 0;           // of the slot's 44 bytes
    starsift::SlotBytes bytes{};         // zero beyond bytes_present
    MappedRecord mapped;                 // decoded from bytes
    std::optional<SectorCoords> sector;  // Found: the sector of the 100000 grid whose star it is
};

struct LineView {
    LineState state = LineState::Missing;
    int32_t bytes_present = 0;
    starsift::LineBytes bytes{};      // blanks beyond bytes_present
    starsift::StarPosition position;  // Found: the position the line gives
};

struct ReportRecord {
    int64_t offset = 0;  // of the record in STARMAP.BIN
    StarRecord record;
    int64_t star = -1;  // k among the star records; -1 for other records
    SlotView slot;      // stars only
    LineView line;      // stars only
};

struct MapReport {
    std::vector<ReportRecord> records;
    int64_t star_count = 0;
    int32_t data_end = 0;
    bool slots_exist = false, lines_exist = false;
    int64_t slots_length = 0, lines_length = 0;
};

// A file read in pieces: whether it exists, its length when it was opened, and a
// read of up to size bytes at offset giving the count read (short only at the
// file's end) or -1 when the read fails.
struct ByteSource {
    bool exists = false;
    int64_t length = 0;
    std::function<int64_t(int64_t offset, uint8_t* out, int64_t size)> read;
};

struct MapSources {
    ByteSource map, slots, lines;
};

// Sources over bytes in memory; they read from files, which must outlive them.
MapSources SourcesOf(const MapFiles& files);

// Records per batch of WalkMap: some 6 MiB of records and their slots and lines.
constexpr int64_t WALK_BATCH_RECORDS = 16384;

enum class WalkEnd : uint8_t {
    Done,        // every record was given to each
    Stopped,     // each returned false
    ReadFailed,  // a read of the source `failed` names failed
};

// Walks the records in file order, batch by batch: each gets the records of one
// batch (with their slots and lines) and returns whether to go on. facts gets
// the files' facts with no records; its star_count counts the stars walked.
// On ReadFailed, failed points at the source whose read failed.
WalkEnd WalkMap(const MapSources& sources, MapReport& facts,
                const std::function<bool(const std::vector<ReportRecord>& batch)>& each, const ByteSource*& failed,
                int64_t batch_records = WALK_BATCH_RECORDS);

// A map cut short: the offset of the record that starts below data_end but has
// fewer than its 32 bytes before the file's end (length), or none. The walk stops
// before such a record, as the scanner's does; the program refuses the map.
std::optional<int64_t> CutRecordOffset(int64_t length, int32_t data_end);

// The whole report at once: every record in memory.
MapReport ReadMapReport(const MapFiles& files);

// The 100000-grid sector whose PlaceStar gives exactly this position, if any.
std::optional<SectorCoords> SectorOf(const starsift::StarPosition& position);

// The line the slot stands for, as the scanner writes it: a slot with a name
// gives the found-star line of that name and position, a placeholder slot the
// placeholder line of the star's own name. Nothing for a missing or partial slot.
std::optional<starsift::LineBytes> RebuiltLine(const SlotView& slot, const starsift::NameField& star_name);

// The kind letter of a record, the letter itself when printable, else 0xNN.
std::string KindText(const StarRecord& record);

// The shortest decimal text that reads back as exactly this value.
std::string NumberText(double value);

const char* SlotStateName(SlotState state);
const char* LineStateName(LineState state);

}  // namespace starmap
