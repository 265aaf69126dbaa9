#include "starsift/run/star_map_walk.h"

#include <algorithm>

namespace starsift {

namespace {

// One slot or line, whole, by a single write.
bool WriteWhole(FileServices& files, ResultFile& file, int64_t offset, const uint8_t* bytes, int64_t size) {
    RunWrite record;
    int64_t whole = 0;
    return WriteRun(files, file, offset, bytes, size, size, record, whole);
}

// Cuts the file to `length`, keeping what the run knows of its length in step.
bool CutTo(FileServices& files, ResultFile& file, int64_t length) {
    if (!files.Truncate(file.handle, length)) return false;
    file.length = length;
    return true;
}

// True when line k is whole and sound.
bool ReadSoundLine(WalkFiles& w, int64_t line_offset) {
    if (!w.text.Holds(line_offset, MAP_LINE_SIZE)) return false;
    LineBytes line;
    const int64_t n = w.lines != nullptr ? w.lines->Read(w.files, line_offset, line.data(), line.size())
                                         : w.files.ReadAt(w.text.handle, line_offset, line.data(), line.size());
    return n == MAP_LINE_SIZE && IsSoundLine(line);
}

// True when all 44 bytes of the slot came.
bool ReadSlot(WalkFiles& w, int64_t slot_offset, SlotBytes& slot) {
    const int64_t n = w.slots != nullptr ? w.slots->Read(w.files, slot_offset, slot.data(), slot.size())
                                         : w.files.ReadAt(w.mapped.handle, slot_offset, slot.data(), slot.size());
    return n == MAPPED_RECORD_SIZE;
}

}  // namespace

bool WriteRun(FileServices& files, ResultFile& file, int64_t offset, const uint8_t* bytes, int64_t size, int64_t piece,
              RunWrite& record, int64_t& whole, std::vector<uint8_t>* known_old) {
    record.offset = offset;
    record.size = size;
    record.piece = piece;
    record.length_before = file.length;
    whole = 0;
    const int64_t in_file = std::clamp<int64_t>(file.length - offset, 0, size);
    if (known_old != nullptr) {
        record.old = std::move(*known_old);
        record.old.resize(size_t(in_file));
    } else {
        record.old.resize(size_t(in_file));
        if (in_file > 0 && files.ReadAt(file.handle, offset, record.old.data(), size_t(in_file)) != in_file)
            return false;
    }
    // A write across the file-size limit would come up short in the middle of a
    // piece, and a kill before the take-back below would leave that piece half new
    // (a half-written line can even read as sound). Only the whole pieces below
    // the limit are written; the run fails for the rest as if the write had stopped there.
    const int64_t limit = files.FileSizeLimit();
    int64_t asked = size;
    if (limit >= 0 && offset + size > limit) asked = limit > offset ? (limit - offset) / piece * piece : 0;
    if (asked == 0) return false;  // not one whole piece fits below the limit: nothing written
    const int64_t n = files.WriteAt(file.handle, offset, bytes, size_t(asked));
    if (n == size) {
        file.length = std::max(file.length, offset + size);
        return true;
    }
    // A write that failed outright may still have changed some of its bytes: all
    // of them are taken back. One cut short changed only the bytes before the cut.
    const int64_t written_end = n < 0 ? offset + asked : offset + n;
    whole = n < 0 ? 0 : n / piece;
    const int64_t first_broken = offset + whole * piece;
    const int64_t restore_end = std::min(written_end, record.length_before);
    if (restore_end > first_broken)
        files.WriteAt(file.handle, first_broken, record.old.data() + (first_broken - offset),
                      size_t(restore_end - first_broken));
    if (written_end > record.length_before) {
        // The first piece not whole was at or past the end: cut back to its start.
        // One that lay in the file already keeps the file's old length.
        const int64_t cut = first_broken + piece > record.length_before ? first_broken : record.length_before;
        CutTo(files, file, cut);
    }
    return false;
}

bool UndoRun(FileServices& files, ResultFile& file, const RunWrite& record, int64_t from) {
    const int64_t start = record.offset + from * record.piece;
    const int64_t end = record.offset + record.size;
    if (start >= end) return true;
    bool undone = true;
    const int64_t restore_end = std::min(end, record.length_before);
    if (restore_end > start)
        undone = files.WriteAt(file.handle, start, record.old.data() + (start - record.offset),
                               size_t(restore_end - start)) == restore_end - start;
    if (end > record.length_before) undone = CutTo(files, file, std::max(start, record.length_before)) && undone;
    return undone;
}

int64_t ReadAhead::Read(FileServices& files, int64_t offset, uint8_t* out, size_t size) {
    const int64_t end = offset + int64_t(size);
    const int64_t window = int64_t(length);
    const bool inside = filled && offset >= start && end <= start + window;
    // A window shorter than asked for ends where the file ended.
    const bool past_end = filled && window < READ_AHEAD_BYTES && offset >= start;
    if (!inside && !past_end) {
        const size_t wanted = size_t(std::max<int64_t>(READ_AHEAD_BYTES, int64_t(size)));
        if (capacity < wanted) {
            buffer = std::make_unique_for_overwrite<uint8_t[]>(wanted);
            capacity = wanted;
        }
        const int64_t n = files.ReadAt(file, offset, buffer.get(), wanted);
        filled = n >= 0;
        length = size_t(std::max<int64_t>(n, 0));
        start = offset;
        if (!filled) return -1;
    }
    const int64_t available = std::min<int64_t>(end, start + int64_t(length)) - offset;
    if (available <= 0) return 0;
    std::copy_n(buffer.get() + (offset - start), available, out);
    return available;
}

StarDecision DecideStar(WalkFiles& w, const StarRecord& record, int64_t k, const RunSettings& settings,
                        Counters& counts) {
    const int64_t slot_offset = k * MAPPED_RECORD_SIZE;
    StarDecision d;
    d.slot_present = w.mapped.Holds(slot_offset, MAPPED_RECORD_SIZE);
    d.line_present = ReadSoundLine(w, k * MAP_LINE_SIZE);
    d.record.name_field = record.name_field;
    SlotBytes slot;
    if (!settings.filter.empty() && !NamePassesFilter(record.name_field, settings.filter)) {
        ++counts.ignored;
        d.kind = StarClass::Filtered;
        d.outcome = StarOutcome::Filtered;
        if (!d.line_present && d.slot_present && ReadSlot(w, slot_offset, slot) &&
            SlotHoldsName(slot, record.name_field)) {
            d.record = DecodeMappedRecord(slot);
            d.outcome = StarOutcome::AlreadyMapped;
        }
        return d;
    }
    const bool slot_read = ReadSlot(w, slot_offset, slot);
    if (slot_read && SlotHoldsName(slot, record.name_field)) {
        ++counts.already_mapped;
        d.kind = StarClass::AlreadyMapped;
        d.outcome = StarOutcome::AlreadyMapped;
        d.record = DecodeMappedRecord(slot);
        return d;
    }
    d.reprise = slot_read;
    return d;
}

const char* WriteSlots(WalkFiles& w, int64_t k, StarOutcome outcome, const MappedRecord& record, bool slot_present,
                       bool line_present) {
    // The line goes first: a slot that holds the star's name makes every later
    // run pass the star over as already mapped and keep its line as it is, so a
    // run stopped between the two writes must not leave a written slot beside an
    // old line. A written line beside an old slot is searched and written again by
    // the next run.
    const SlotWrites writes = ApplySlotRules(outcome, record, slot_present, line_present);
    if (writes.line && !WriteWhole(w.files, w.text, k * MAP_LINE_SIZE, writes.line->data(), MAP_LINE_SIZE))
        return w.text.cannot_write;
    if (writes.slot && !WriteWhole(w.files, w.mapped, k * MAPPED_RECORD_SIZE, writes.slot->data(), MAPPED_RECORD_SIZE))
        return w.mapped.cannot_write;
    return nullptr;
}

const char* CutAfterLastStar(WalkFiles& w) {
    if (!w.map_ended || w.stars == 0) return nullptr;
    for (ResultFile* file : {&w.text, &w.mapped}) {
        const int64_t wanted = w.stars * (file == &w.text ? MAP_LINE_SIZE : MAPPED_RECORD_SIZE);
        const int64_t length = w.files.Length(file->handle);
        if (length < 0) return file->cannot_write;
        if (length > wanted && !CutTo(w.files, *file, wanted)) return file->cannot_write;
    }
    return nullptr;
}

}  // namespace starsift
