// What the two walks of the star map share (the literal one, star by star, and
// the batched one, all stars searched at once): the result files as the run has
// them, the counters, the record loop, the decision for a star before any search,
// and the writes the slot rules ask for, each slot or line whole in one write.
#pragma once
#include <cstdint>
#include <vector>

#include "starsift/files/file_services.h"
#include "starsift/run/scanner_settings.h"
#include "starsift/files/star_map_files.h"

// A result file with the length the run has seen or made.
struct ResultFile {
    FileServices::Handle handle = FileServices::NO_FILE;
    int64_t length = 0;
    const char* cannot_write = nullptr;

    bool Holds(int64_t offset, int64_t size) const { return offset + size <= length; }
};

struct Counters {
    int32_t in_range = 0;
    int32_t out_of_range = 0;
    int32_t already_mapped = 0;
    int32_t ignored = 0;
};

// Reads of one file through a window of READ_AHEAD_BYTES: one read for many
// records. Only for bytes that nothing changes while they are read this way.
struct ReadAhead {
    static constexpr int64_t READ_AHEAD_BYTES = 65536;
    explicit ReadAhead(FileServices::Handle f) : file(f) {}
    FileServices::Handle file;
    bool filled = false;
    int64_t start = 0;
    std::vector<uint8_t> bytes;

    // Bytes read at offset (fewer at the end of the file), as ReadAt gives them.
    int64_t Read(FileServices& files, int64_t offset, uint8_t* out, size_t size);
};

struct WalkFiles {
    FileServices& files;
    FileServices::Handle map;
    ResultFile& mapped;
    ResultFile& text;
    ReadAhead* slots = nullptr;  // set: slot reads go through it
    ReadAhead* lines = nullptr;  // set: line reads go through it
};

// Calls handle(record, k) for every star record of the star map, k counting star
// records from 0, until it returns false. False when the map could not be read.
template <typename Handle>
bool ForEachStar(WalkFiles& w, Handle handle) {
    ReadAhead map{w.map};
    uint8_t head[DATA_END_SIZE];
    if (map.Read(w.files, 0, head, sizeof head) != DATA_END_SIZE) return false;
    const int64_t data_end = DecodeInt32(head);
    int64_t k = 0;
    for (int64_t position = DATA_END_SIZE; position < data_end; position += STAR_RECORD_SIZE) {
        StarRecordBytes bytes;
        if (map.Read(w.files, position, bytes.data(), bytes.size()) != STAR_RECORD_SIZE) break;
        const StarRecord record = DecodeStarRecord(bytes);
        if (!IsStar(record)) continue;
        if (!handle(record, k)) break;
        ++k;
    }
    return true;
}

enum class StarClass {
    Filtered,       // passed over by the name filter
    AlreadyMapped,  // slot k holds the star's name
    Search,         // to be searched
};

struct StarDecision {
    StarClass kind = StarClass::Search;
    bool reprise = false;                         // slot k holds another name: " (REPRISE)" before the result
    StarOutcome outcome = StarOutcome::NotFound;  // for the slot rules, unless searched
    MappedRecord record;                          // the star's name; the slot read back where it is used
    bool slot_present = false, line_present = false;
};

// Star k before any search: filtered (and counted), already mapped (and counted),
// or to be searched. A line is present only when it is whole and sound
// (IsSoundLine). A filtered star whose line is missing while its slot holds its
// name counts as already mapped for the slot rules, so its line is rebuilt.
StarDecision DecideStar(WalkFiles& w, const StarRecord& record, int64_t k, const RunSettings& settings,
                        Counters& counts);

// Writes what the slot rules give for star k, its line before its slot; the
// CANNOT WRITE text of a failed write, or nullptr. A failed write that would have
// lengthened its file cuts the file back to the start of the slot or line, so no
// part of it is left at the end; one within the file leaves the length alone (a
// cut there would take the slots after it).
const char* WriteSlots(WalkFiles& w, int64_t k, StarOutcome outcome, const MappedRecord& record, bool slot_present,
                       bool line_present);

// Writes star k's found-star line alone; CANNOT WRITE STARMAP.TXT or nullptr.
const char* WriteFoundLine(WalkFiles& w, int64_t k, const MappedRecord& record);
