// What the two walks of the star map share (the literal one, star by star, and
// the batched one, all stars searched at once): the result files as the run has
// them, the counters, the record loop, the decision for a star before any search,
// and the writes the slot rules ask for, each slot or line whole in one write, and
// runs of whole slots or lines written by one write that a failure undoes.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "starsift/files/file_services.h"
#include "starsift/run/scanner_settings.h"
#include "starsift/files/star_map_files.h"

namespace starsift {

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
// records. Only for bytes that nothing changes while they are read this way. The
// window's buffer is not cleared beforehand: only what a read brings is ever
// touched, so a window over an empty file (a first run's result files) costs no
// memory at all.
struct ReadAhead {
    static constexpr int64_t READ_AHEAD_BYTES = 65536;
    explicit ReadAhead(FileServices::Handle f) : file(f) {}
    FileServices::Handle file;
    bool filled = false;
    int64_t start = 0;
    std::unique_ptr<uint8_t[]> buffer;
    size_t capacity = 0;  // of buffer
    size_t length = 0;    // bytes of the window, from start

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
    // Set by ForEachStar: the star records handled, and whether the walk went to
    // the star map's end (data_end, or fewer than 32 bytes left) rather than
    // being ended by its caller or by a failed read.
    int64_t stars = 0;
    bool map_ended = false;
};

// Calls handle(record, k) for every star record of the star map, k counting star
// records from 0, until it returns false. False when the map could not be read.
template <typename Handle>
bool ForEachStar(WalkFiles& w, Handle handle) {
    ReadAhead map{w.map};
    w.stars = 0;
    w.map_ended = false;
    uint8_t head[DATA_END_SIZE];
    const int64_t head_read = map.Read(w.files, 0, head, sizeof head);
    if (head_read != DATA_END_SIZE) {
        w.map_ended = head_read >= 0;  // a file shorter than 4 bytes holds no records
        return false;
    }
    const int64_t data_end = DecodeInt32(head);
    int64_t k = 0;
    bool ended = true;
    for (int64_t position = DATA_END_SIZE; position < data_end; position += STAR_RECORD_SIZE) {
        StarRecordBytes bytes;
        const int64_t n = map.Read(w.files, position, bytes.data(), bytes.size());
        if (n != STAR_RECORD_SIZE) {
            ended = n >= 0;
            break;
        }
        const StarRecord record = DecodeStarRecord(bytes);
        if (!IsStar(record)) continue;
        if (!handle(record, k)) {
            ended = false;
            break;
        }
        w.stars = ++k;
    }
    w.map_ended = ended;
    return true;
}

// One write of a run of whole slots or lines (`piece` bytes each) at `offset`, and
// what undoing it takes: the file's length before it and the bytes it replaced
// within the file, read before the write.
struct RunWrite {
    int64_t offset = 0;
    int64_t size = 0;
    int64_t piece = 0;
    int64_t length_before = 0;
    std::vector<uint8_t> old;
};

// Writes the run by one write. On success true, the file's length grown to cover
// it. On failure false, and `whole` says how many of its pieces were written
// whole; the rest is undone: what the write changed within the file is written
// back as it was, and a file it lengthened is cut back to the start of the first
// piece that is not whole (or to its old length, where that piece was in the file
// already). A piece can thus never be left half new and half old, as `BETA,-50`
// followed by the rest of an older line would be. The bytes to be replaced are
// read first, unless the caller knows them (`known_old`, as many as lie in the
// file); when they cannot be read, nothing is written.
bool WriteRun(FileServices& files, ResultFile& file, int64_t offset, const uint8_t* bytes, int64_t size, int64_t piece,
              RunWrite& record, int64_t& whole, std::vector<uint8_t>* known_old = nullptr);

// Undoes the pieces of a run that WriteRun wrote whole, from piece `from` on:
// their old bytes written back, or the file cut back where they lengthened it.
// Runs are undone latest first. Best effort: false when a write or cut failed.
bool UndoRun(FileServices& files, ResultFile& file, const RunWrite& record, int64_t from);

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

// After a walk that handled every star record of the star map (at least one),
// cuts off whatever either result file holds past the last star's slot or line:
// bytes another program appended, slots of stars the map no longer has. A map
// without star records leaves both files as they are, and so does a walk that
// was stopped or could not read the whole map. The CANNOT WRITE text of a file
// that cannot be cut, or nullptr.
const char* CutAfterLastStar(WalkFiles& w);

// Writes what the slot rules give for star k, its line before its slot, each by
// WriteRun; the CANNOT WRITE text of a failed write, or nullptr. A failed write
// leaves the slot or line as it was (or cuts the file back to its start where the
// write lengthened the file), so no part of it is left.
const char* WriteSlots(WalkFiles& w, int64_t k, StarOutcome outcome, const MappedRecord& record, bool slot_present,
                       bool line_present);

}  // namespace starsift
