/*
 * Reads the three star-map files into records and classifies each star's slot and line. WalkMap
 * takes a batch of whole records from the map, numbers the stars among them, reads the matching
 * spans of the two result files, and has ViewSlot and ViewLine judge the bytes before it hands the
 * batch on. Stars are numbered without gaps across batches, and that number alone locates a slot
 * or line. ReadMapReport is the same walk over bytes in memory, with the batches gathered.
 */
#include "starmap/map_report.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "starsift/search/sector_search.h"

using starsift::DATA_END_SIZE;
using starsift::DecodeInt32;
using starsift::DecodeMappedRecord;
using starsift::DecodeStarRecord;
using starsift::FoundLine;
using starsift::IsStar;
using starsift::KIND_LETTER_INDEX;
using starsift::LineBytes;
using starsift::MAP_LINE_SIZE;
using starsift::MAP_TEXT_WIDTH;
using starsift::MAPPED_RECORD_SIZE;
using starsift::NameField;
using starsift::NameText;
using starsift::PlaceholderLine;
using starsift::PlaceholderSlot;
using starsift::SlotHoldsName;
using starsift::STAR_RECORD_SIZE;
using starsift::StarPosition;
using starsift::StarRecordBytes;

namespace starmap {

namespace {

// present counts the bytes read from the slot's start on, and may be negative or exceed one slot.
// If 100 bytes were read, slot 0 has 100, cut to 44; slot 2 starts at 88 and has 12, so Partial;
// slot 3 starts at 132 and has -32, so Missing.
SlotView ViewSlot(bool exists, const uint8_t* bytes, int64_t present, const NameField& name) {
    SlotView view;
    if (!exists) return view;
    view.bytes_present = int32_t(std::clamp<int64_t>(present, 0, MAPPED_RECORD_SIZE));
    if (view.bytes_present > 0) std::memcpy(view.bytes.data(), bytes, size_t(view.bytes_present));
    view.mapped = DecodeMappedRecord(view.bytes);
    // Only a whole slot is compared with the name or the placeholder. The name test comes first,
    // so a slot that passed both would count as Found.
    if (view.bytes_present == 0) view.state = SlotState::Missing;
    else if (view.bytes_present < MAPPED_RECORD_SIZE) view.state = SlotState::Partial;
    else if (SlotHoldsName(view.bytes, name)) view.state = SlotState::Found;
    else if (view.bytes == PlaceholderSlot()) view.state = SlotState::Placeholder;
    else view.state = SlotState::OtherName;
    if (view.state == SlotState::Found)
        view.sector = SectorOf({view.mapped.pos_x, view.mapped.pos_y, view.mapped.pos_z});
    return view;
}

// A decimal int32 as %ld prints it, whole text: digits with an optional minus.
bool ReadInt32(const std::string& text, int32_t& value) {
    // Eleven characters hold -2147483648, the longest int32, and the limit keeps the int64 sum
    // from overflowing. The range test after the sign is applied then turns away 2147483648 but
    // lets -2147483648 through.
    if (text.empty() || text.size() > 11) return false;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    if (text[0] == '-') v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    value = int32_t(v);
    return true;
}

// The position a found-star line of this name gives, when the line is exactly one.
std::optional<StarPosition> FoundLinePosition(const LineBytes& line, const NameField& name) {
    const std::string prefix = NameText(name) + ",";
    std::string text(reinterpret_cast<const char*>(line.data()), MAP_TEXT_WIDTH);
    // The name is matched as a whole before the commas are looked for, so a comma inside a name is
    // not taken for a separator.
    if (text.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    text.erase(0, prefix.size());
    text.erase(text.find_last_not_of(' ') + 1);
    StarPosition p;
    // For 12,-5,300 the commas are at a = 2 and b = 5, and the parts are 12, -5 and 300. A third
    // comma would end up in the last part, where ReadInt32 rejects it.
    const size_t a = text.find(','), b = a == std::string::npos ? a : text.find(',', a + 1);
    if (b == std::string::npos) return std::nullopt;
    if (!ReadInt32(text.substr(0, a), p.px) || !ReadInt32(text.substr(a + 1, b - a - 1), p.py) ||
        !ReadInt32(text.substr(b + 1), p.pz))
        return std::nullopt;
    // Several texts can parse to the same numbers, such as 7 and 007, and the bytes past
    // MAP_TEXT_WIDTH were not looked at; comparing with the line built from the numbers leaves one
    // accepted form for a position.
    if (FoundLine(name, p.px, p.py, p.pz) != line) return std::nullopt;
    return p;
}

LineView ViewLine(bool exists, const uint8_t* bytes, int64_t present, const NameField& name) {
    LineView view;
    view.bytes.fill(' ');
    if (!exists) return view;
    view.bytes_present = int32_t(std::clamp<int64_t>(present, 0, MAP_LINE_SIZE));
    if (view.bytes_present > 0) std::memcpy(view.bytes.data(), bytes, size_t(view.bytes_present));
    if (view.bytes_present == 0) {
        view.state = LineState::Missing;
    } else if (view.bytes_present < MAP_LINE_SIZE) {
        view.state = LineState::Partial;
    } else if (view.bytes == PlaceholderLine(name)) {
        view.state = LineState::Placeholder;
    } else if (const std::optional<StarPosition> p = FoundLinePosition(view.bytes, name)) {
        view.state = LineState::Found;
        view.position = *p;
    } else {
        view.state = LineState::Other;
    }
    return view;
}

// Reads exactly the bytes [offset, offset + size) that the source has, into out
// (resized to what was read). False when a read fails.
bool ReadSpan(const ByteSource& source, int64_t offset, int64_t size, std::vector<uint8_t>& out) {
    out.clear();
    // Nothing to read counts as success with an empty out: a missing file, a span past the end, or
    // a batch with no stars.
    if (!source.exists || offset >= source.length || size <= 0) return true;
    size = std::min(size, source.length - offset);
    out.resize(size_t(size));
    int64_t got = 0;
    while (got < size) {
        const int64_t n = source.read(offset + got, out.data() + got, size - got);
        if (n < 0) return false;
        if (n == 0) break;  // the file is shorter than when it was opened
        got += n;
    }
    out.resize(size_t(got));
    return true;
}

ByteSource BytesSource(const FileBytes* bytes) {
    ByteSource source;
    if (bytes == nullptr) return source;
    source.exists = true;
    source.length = int64_t(bytes->size());
    source.read = [bytes](int64_t offset, uint8_t* out, int64_t size) -> int64_t {
        if (offset >= int64_t(bytes->size())) return 0;
        const int64_t n = std::min<int64_t>(size, int64_t(bytes->size()) - offset);
        std::memcpy(out, bytes->data() + offset, size_t(n));
        return n;
    };
    return source;
}

}  // namespace

MapSources SourcesOf(const MapFiles& files) {
    MapSources sources;
    sources.map = BytesSource(&files.map);
    sources.slots = BytesSource(files.slots ? &*files.slots : nullptr);
    sources.lines = BytesSource(files.lines ? &*files.lines : nullptr);
    return sources;
}

WalkEnd WalkMap(const MapSources& s, MapReport& facts,
                const std::function<bool(const std::vector<ReportRecord>& batch)>& each, const ByteSource*& failed,
                int64_t batch_records) {
    facts = MapReport{};
    facts.slots_exist = s.slots.exists;
    facts.lines_exist = s.lines.exists;
    facts.slots_length = s.slots.exists ? s.slots.length : 0;
    facts.lines_length = s.lines.exists ? s.lines.length : 0;
    std::vector<uint8_t> map_bytes, slot_bytes, line_bytes;
    const auto fail = [&](const ByteSource& source) {
        failed = &source;
        return WalkEnd::ReadFailed;
    };
    if (!ReadSpan(s.map, 0, DATA_END_SIZE, map_bytes)) return fail(s.map);
    // A map too short for its data_end field has no records, and that is an ordinary end with
    // data_end left at 0.
    if (map_bytes.size() < size_t(DATA_END_SIZE)) return WalkEnd::Done;
    facts.data_end = DecodeInt32(map_bytes.data());
    std::vector<ReportRecord> batch;
    batch.reserve(size_t(batch_records));
    // The end is tested at record starts only: a data_end inside a record does not cut it.
    int64_t at = DATA_END_SIZE;
    while (at < facts.data_end && at + STAR_RECORD_SIZE <= s.map.length) {
        // Records that start below data_end, rounded up: from 4 with data_end 100 it is (96 + 31)
        // / 32 = 3, at 4, 36 and 68; with data_end 101 it is 4, since a record starts at 100.
        const int64_t below_end = (int64_t(facts.data_end) - at + STAR_RECORD_SIZE - 1) / STAR_RECORD_SIZE;
        const int64_t whole = (s.map.length - at) / STAR_RECORD_SIZE;
        const int64_t count = std::min({batch_records, below_end, whole});
        if (!ReadSpan(s.map, at, count * STAR_RECORD_SIZE, map_bytes)) return fail(s.map);
        const int64_t got = int64_t(map_bytes.size()) / STAR_RECORD_SIZE;
        if (got == 0) break;  // the file is shorter than when it was opened

        batch.clear();
        // Slots and lines of a batch lie in one unbroken run from this star on, so one span of
        // each file serves the whole batch.
        const int64_t first_star = facts.star_count;
        for (int64_t i = 0; i < got; ++i) {
            StarRecordBytes bytes;
            std::memcpy(bytes.data(), map_bytes.data() + i * STAR_RECORD_SIZE, bytes.size());
            ReportRecord r;
            r.offset = at + i * STAR_RECORD_SIZE;
            r.record = DecodeStarRecord(bytes);
            if (IsStar(r.record)) r.star = facts.star_count++;
            batch.push_back(r);
        }
        const int64_t stars = facts.star_count - first_star;
        if (!ReadSpan(s.slots, first_star * MAPPED_RECORD_SIZE, stars * MAPPED_RECORD_SIZE, slot_bytes))
            return fail(s.slots);
        if (!ReadSpan(s.lines, first_star * MAP_LINE_SIZE, stars * MAP_LINE_SIZE, line_bytes)) return fail(s.lines);
        for (ReportRecord& r : batch) {
            if (r.star < 0) continue;
            const int64_t slot_at = (r.star - first_star) * MAPPED_RECORD_SIZE;
            const int64_t line_at = (r.star - first_star) * MAP_LINE_SIZE;
            // The offset is held to the buffer's size so that the pointer stays within or just
            // past it, while the unclamped difference still tells ViewSlot that bytes are lacking.
            r.slot =
                ViewSlot(s.slots.exists, slot_bytes.data() + std::min<int64_t>(slot_at, int64_t(slot_bytes.size())),
                         int64_t(slot_bytes.size()) - slot_at, r.record.name_field);
            r.line =
                ViewLine(s.lines.exists, line_bytes.data() + std::min<int64_t>(line_at, int64_t(line_bytes.size())),
                         int64_t(line_bytes.size()) - line_at, r.record.name_field);
        }
        if (!each(batch)) return WalkEnd::Stopped;
        at += got * STAR_RECORD_SIZE;
        if (got < count) break;
    }
    return WalkEnd::Done;
}

// With length 110 the last whole record ends at 100 and 10 bytes remain. data_end 200 gives 100;
// data_end 100 gives none, as no record starts there for the walk.
std::optional<int64_t> CutRecordOffset(int64_t length, int32_t data_end) {
    if (length < DATA_END_SIZE) return std::nullopt;
    const int64_t rest = (length - DATA_END_SIZE) % STAR_RECORD_SIZE;
    const int64_t at = length - rest;
    if (rest == 0 || at >= data_end) return std::nullopt;
    return at;
}

MapReport ReadMapReport(const MapFiles& files) {
    MapReport facts;
    std::vector<ReportRecord> records;
    const ByteSource* failed = nullptr;
    WalkMap(
        SourcesOf(files), facts,
        [&](const std::vector<ReportRecord>& batch) {
            records.insert(records.end(), batch.begin(), batch.end());
            return true;
        },
        failed);
    // WalkMap leaves facts without records, so they are gathered apart and moved in at the end.
    // Its result is not needed: reads from memory never give -1, and the callback never stops the
    // walk.
    facts.records = std::move(records);
    return facts;
}

std::optional<SectorCoords> SectorOf(const StarPosition& p) {
    // Each coordinate of a sector's star lies from the sector's coordinate minus
    // HALF_SECTOR to plus OFFSET_MASK - HALF_SECTOR: at most two grid values per axis.
    auto candidates = [](int32_t c, int64_t out[2]) {
        const int64_t low = int64_t(c) - (OFFSET_MASK - HALF_SECTOR), high = int64_t(c) + HALF_SECTOR;
        // Integer division rounds toward zero, so rounding up needs two cases: on a grid of
        // 100000, low 150000 gives 2 and low -150000 gives -1.
        int64_t first = low >= 0 ? (low + SECTOR_SIZE - 1) / SECTOR_SIZE : -((-low) / SECTOR_SIZE);
        int n = 0;
        for (int64_t s = first * SECTOR_SIZE; s <= high && n < 2; s += SECTOR_SIZE)
            if (s >= INT32_MIN && s <= INT32_MAX) out[n++] = s;
        return n;
    };
    int64_t xs[2], ys[2], zs[2];
    const int nx = candidates(p.px, xs), ny = candidates(p.py, ys), nz = candidates(p.pz, zs);
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            for (int k = 0; k < nz; ++k) {
                StarPosition s;
                // Lying in range only makes a sector possible; it counts when PlaceStar puts its
                // star exactly at p. At most eight sectors are tried.
                if (PlaceStar(int32_t(xs[i]), int32_t(ys[j]), int32_t(zs[k]), s) && s.px == p.px && s.py == p.py &&
                    s.pz == p.pz)
                    return SectorCoords{int32_t(xs[i]), int32_t(ys[j]), int32_t(zs[k])};
            }
    return std::nullopt;
}

std::optional<LineBytes> RebuiltLine(const SlotView& slot, const NameField& star_name) {
    switch (slot.state) {
        case SlotState::Found:
        case SlotState::OtherName:
            // The name comes from the slot, not from the star, so for OtherName the line carries
            // the other name. A placeholder slot is all zeros and has none, which is why star_name
            // is needed.
            return FoundLine(slot.mapped.name_field, slot.mapped.pos_x, slot.mapped.pos_y, slot.mapped.pos_z);
        case SlotState::Placeholder: return PlaceholderLine(star_name);
        case SlotState::Missing:
        case SlotState::Partial: break;
    }
    return std::nullopt;
}

std::string KindText(const StarRecord& record) {
    const uint8_t c = record.name_field[KIND_LETTER_INDEX];
    if (c > 0x20 && c < 0x7F) return std::string(1, char(c));
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", c);
    return text;
}

std::string NumberText(double value) {
    char text[40];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminator, so the end comes from r.ptr. The shortest form of a finite
    // double has at most 24 characters, so 40 are enough.
    return std::string(text, r.ptr);
}

const char* SlotStateName(SlotState state) {
    switch (state) {
        case SlotState::Found: return "found";
        case SlotState::Placeholder: return "placeholder";
        case SlotState::OtherName: return "other-name";
        case SlotState::Missing: return "missing";
        case SlotState::Partial: return "partial";
    }
    return "";
}

const char* LineStateName(LineState state) {
    switch (state) {
        case LineState::Found: return "found";
        case LineState::Placeholder: return "placeholder";
        case LineState::Other: return "other";
        case LineState::Missing: return "missing";
        case LineState::Partial: return "partial";
    }
    return "";
}

}  // namespace starmap
