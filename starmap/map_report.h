// What the three star-map files hold, record by record: every record of
// STARMAP.BIN in file order (the same walk the scanner makes: a record starts
// below data_end and has all 32 bytes), and for each star record k the state of
// slot k of STARMAP2.BIN and of line k of STARMAP.TXT. Pure: the bytes come in,
// nothing is written anywhere.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "starsift/search/sector_search.h"
#include "starsift/files/star_map_files.h"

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
    SlotBytes bytes{};                   // zero beyond bytes_present
    MappedRecord mapped;                 // decoded from bytes
    std::optional<SectorCoords> sector;  // Found: the sector of the 100000 grid whose star it is
};

struct LineView {
    LineState state = LineState::Missing;
    int32_t bytes_present = 0;
    LineBytes bytes{};      // blanks beyond bytes_present
    StarPosition position;  // Found: the position the line gives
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

MapReport ReadMapReport(const MapFiles& files);

// The 100000-grid sector whose PlaceStar gives exactly this position, if any.
std::optional<SectorCoords> SectorOf(const StarPosition& position);

// The line the slot stands for, as the scanner writes it: a slot with a name
// gives the found-star line of that name and position, a placeholder slot the
// placeholder line of the star's own name. Nothing for a missing or partial slot.
std::optional<LineBytes> RebuiltLine(const SlotView& slot, const NameField& star_name);

// The kind letter of a record, the letter itself when printable, else 0xNN.
std::string KindText(const StarRecord& record);

// The shortest decimal text that reads back as exactly this value.
std::string NumberText(double value);

const char* SlotStateName(SlotState state);
const char* LineStateName(LineState state);
