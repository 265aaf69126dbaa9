#include "starsift/scanner_run.h"

#include "starsift/scanner_settings.h"
#include "starsift/scanner_texts.h"
#include "starsift/star_map_files.h"

namespace {

using Handle = FileServices::Handle;

constexpr const char* MAP_NAME = "STARMAP.BIN";
constexpr const char* MAPPED_NAME = "STARMAP2.BIN";
constexpr const char* TEXT_NAME = "STARMAP.TXT";

// A result file with the length the run has seen or made.
struct ResultFile {
    Handle handle = FileServices::NO_FILE;
    int64_t length = 0;
    const char* cannot_write = nullptr;

    bool Holds(int64_t offset, int64_t size) const { return offset + size <= length; }
};

// Opens an existing file or creates a new one; `created` (when given) tells which.
Handle OpenOrCreate(FileServices& files, const std::string& path, bool* created = nullptr) {
    Handle handle = files.OpenReadWrite(path);
    const bool made = handle == FileServices::NO_FILE && (handle = files.Create(path)) != FileServices::NO_FILE;
    if (created) *created = made;
    return handle;
}

// One slot or line, whole, by a single write.
bool WriteSlot(FileServices& files, ResultFile& file, int64_t offset, const uint8_t* bytes, int64_t size) {
    if (files.WriteAt(file.handle, offset, bytes, size_t(size)) != size) return false;
    if (offset + size > file.length) file.length = offset + size;
    return true;
}

struct Counters {
    int32_t in_range = 0;
    int32_t out_of_range = 0;
    int32_t already_mapped = 0;
    int32_t ignored = 0;
};

class ScannerRun {
public:
    ScannerRun(FileServices& files, std::ostream& out, const StarSearch& search,
               Handle map, ResultFile& mapped, ResultFile& text)
        : files_(files), out_(out), search_(search), map_(map), mapped_(mapped), text_(text) {}

    // Walks the star map; the CANNOT WRITE text of a failed write, or nullptr.
    const char* WalkStarMap(const RunSettings& settings, Counters& counts) {
        uint8_t head[DATA_END_SIZE];
        if (files_.ReadAt(map_, 0, head, sizeof head) != DATA_END_SIZE) return nullptr;
        const int64_t data_end = DecodeInt32(head);

        int64_t star_index = 0;
        for (int64_t position = DATA_END_SIZE; position < data_end; position += STAR_RECORD_SIZE) {
            StarRecordBytes bytes;
            if (files_.ReadAt(map_, position, bytes.data(), bytes.size()) != STAR_RECORD_SIZE) break;
            const StarRecord record = DecodeStarRecord(bytes);
            if (!IsStar(record)) continue;
            if (const char* failure = HandleStar(record, star_index, settings, counts)) return failure;
            ++star_index;
        }
        return nullptr;
    }

private:
    const char* HandleStar(const StarRecord& record, int64_t k, const RunSettings& settings,
                           Counters& counts) {
        const int64_t slot_offset = k * MAPPED_RECORD_SIZE;
        const int64_t line_offset = k * MAP_LINE_SIZE;
        const bool slot_present = mapped_.Holds(slot_offset, MAPPED_RECORD_SIZE);
        const bool line_present = text_.Holds(line_offset, MAP_LINE_SIZE);
        MappedRecord result;
        result.name_field = record.name_field;
        StarOutcome outcome = Decide(record, slot_offset, settings, counts, result);

        // A star passed over by the filter whose line is missing gets the line that
        // belongs there: the found-star line when its slot holds its name.
        if (outcome == StarOutcome::Filtered && !line_present && slot_present) {
            SlotBytes slot;
            if (ReadSlot(slot_offset, slot) && SlotHoldsName(slot, record.name_field)) {
                result = DecodeMappedRecord(slot);
                outcome = StarOutcome::AlreadyMapped;
            }
        }

        // The line goes first: a slot that holds the star's name makes every later
        // run pass the star over as already mapped and keep its line as it is, so
        // a run stopped between the two writes must not leave a written slot
        // beside an old line. A written line beside an old slot is searched and
        // written again by the next run.
        const SlotWrites writes = ApplySlotRules(outcome, result, slot_present, line_present);
        if (writes.line && !WriteSlot(files_, text_, line_offset, writes.line->data(), MAP_LINE_SIZE))
            return text_.cannot_write;
        if (writes.slot && !WriteSlot(files_, mapped_, slot_offset, writes.slot->data(), MAPPED_RECORD_SIZE))
            return mapped_.cannot_write;
        return nullptr;
    }

    // The star's outcome, with its console text and counter; fills `result` with
    // the slot read back or the position found.
    StarOutcome Decide(const StarRecord& record, int64_t slot_offset, const RunSettings& settings,
                       Counters& counts, MappedRecord& result) {
        if (!settings.filter.empty() && !NamePassesFilter(record.name_field, settings.filter)) {
            ++counts.ignored;
            return StarOutcome::Filtered;
        }
        out_ << NameText(record.name_field);
        SlotBytes slot;
        const bool slot_read = ReadSlot(slot_offset, slot);
        if (slot_read && SlotHoldsName(slot, record.name_field)) {
            out_ << ALREADY_MAPPED_TEXT;
            ++counts.already_mapped;
            result = DecodeMappedRecord(slot);
            return StarOutcome::AlreadyMapped;
        }
        if (slot_read) out_ << REPRISE_TEXT;
        out_.flush();   // the name shows while the search runs

        const SearchResult found = search_(settings.box, record.star_id);
        if (found.search_status != 0) {
            out_ << OUT_OF_RANGE_TEXT;
            ++counts.out_of_range;
            return StarOutcome::NotFound;
        }
        out_ << IN_RANGE_TEXT;
        ++counts.in_range;
        result.pos_x = found.pos_x;
        result.pos_y = found.pos_y;
        result.pos_z = found.pos_z;
        result.search_status = 0;
        return StarOutcome::Found;
    }

    // True when all 44 bytes of the slot came.
    bool ReadSlot(int64_t slot_offset, SlotBytes& slot) {
        return files_.ReadAt(mapped_.handle, slot_offset, slot.data(), slot.size()) == MAPPED_RECORD_SIZE;
    }

    FileServices& files_;
    std::ostream& out_;
    const StarSearch& search_;
    Handle map_;
    ResultFile& mapped_;
    ResultFile& text_;
};

}  // namespace

std::string DataFilePath(const std::string& data_dir, const std::string& name) {
    if (data_dir.empty()) return name;
    if (data_dir.back() == '/') return data_dir + name;
    return data_dir + "/" + name;
}

int RunScanner(const std::vector<std::string>& args, const std::string& data_dir, ScannerIo& io) {
    FileServices& files = io.files;
    std::ostream& out = io.out;

    for (const char* text : USAGE_TEXTS) out << text;
    out.flush();
    if (io.wait_key) io.wait_key();
    out << "\n";

    const Handle map = files.OpenReadOnly(DataFilePath(data_dir, MAP_NAME));
    if (map == FileServices::NO_FILE) {
        out << MAP_NOT_AVAILABLE << std::flush;
        return 1;
    }
    const std::string mapped_path = DataFilePath(data_dir, MAPPED_NAME);
    bool mapped_created = false;
    ResultFile mapped{OpenOrCreate(files, mapped_path, &mapped_created), 0, CANNOT_WRITE_MAPPED};
    if (mapped.handle == FileServices::NO_FILE) {
        out << CANNOT_CREATE_MAPPED << std::flush;
        files.Close(map);
        return 1;
    }
    ResultFile text{OpenOrCreate(files, DataFilePath(data_dir, TEXT_NAME)), 0, CANNOT_WRITE_TEXT};
    if (text.handle == FileServices::NO_FILE) {
        out << CANNOT_CREATE_TEXT << std::flush;
        files.Close(mapped.handle);
        files.Close(map);
        if (mapped_created) files.Remove(mapped_path);
        return 1;
    }

    const RunSettings settings = ReadSettings(args);
    const StarSearch search = io.search ? io.search : StarSearch(SearchSectors);
    Counters counts;

    // The lengths tell which slots and lines are whole; without them no slot
    // could be written safely.
    const char* failure = nullptr;
    mapped.length = files.Length(mapped.handle);
    text.length = files.Length(text.handle);
    if (mapped.length < 0) {
        failure = CANNOT_WRITE_MAPPED;
    } else if (text.length < 0) {
        failure = CANNOT_WRITE_TEXT;
    } else {
        ScannerRun run(files, out, search, map, mapped, text);
        failure = run.WalkStarMap(settings, counts);
    }

    files.Close(map);
    const bool mapped_closed = files.Close(mapped.handle);
    const bool text_closed = files.Close(text.handle);
    if (!failure && !mapped_closed) failure = CANNOT_WRITE_MAPPED;
    if (!failure && !text_closed) failure = CANNOT_WRITE_TEXT;
    if (failure) {
        out << failure << std::flush;
        return 1;
    }
    out << counts.in_range << " IN RANGE\n"
        << counts.out_of_range << " OUT OF RANGE\n"
        << counts.already_mapped << " ALREADY MAPPED\n"
        << counts.ignored << " IGNORED\n"
        << std::flush;
    return 0;
}
