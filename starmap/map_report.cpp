/*
 * Turns the raw bytes of the three files into one report and offers the helpers that read it. The
 * walk over the map counts star records, and that count is the sole link from a star to its slot
 * and its line. A slot or line is copied into a fixed-size buffer, judged first by how many bytes
 * were there and then by content. A slot that holds the star's name is also traced back to a grid
 * sector by running the star placement on the few sectors that could fit.
 */
#include "starmap/map_report.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "starsift/search/sector_search.h"

namespace {

// Up to `size` bytes of `bytes` from `offset`; how many were there.
int32_t CopyFrom(const FileBytes& bytes, int64_t offset, uint8_t* out, int32_t size) {
    // Leaving here keeps the subtraction below from going negative. An offset exactly at the end
    // gives 0, which the callers report as missing, not partial.
    if (offset >= int64_t(bytes.size())) return 0;
    const int64_t n = std::min<int64_t>(size, int64_t(bytes.size()) - offset);
    std::memcpy(out, bytes.data() + offset, size_t(n));
    return int32_t(n);
}

// Without a file the view keeps its defaults: missing, no bytes, no sector.
SlotView ViewSlot(const std::optional<FileBytes>& file, int64_t k, const NameField& name) {
    SlotView view;
    if (!file) return view;
    // In a file of 54 bytes, star 1 starts at byte 44 and gets 10 bytes, so its slot is partial.
    view.bytes_present = CopyFrom(*file, k * MAPPED_RECORD_SIZE, view.bytes.data(), MAPPED_RECORD_SIZE);
    view.mapped = DecodeMappedRecord(view.bytes);
    // The byte count is tested before the content: the buffer is zero beyond the copied bytes, so
    // a cut or absent slot could otherwise pass for a placeholder.
    if (view.bytes_present == 0) view.state = SlotState::Missing;
    else if (view.bytes_present < MAPPED_RECORD_SIZE) view.state = SlotState::Partial;
    else if (SlotHoldsName(view.bytes, name)) view.state = SlotState::Found;
    else if (view.bytes == PlaceholderSlot()) view.state = SlotState::Placeholder;
    else view.state = SlotState::OtherName;
    // A found slot can still end up without a sector, when no sector places a star at its
    // position.
    if (view.state == SlotState::Found)
        view.sector = SectorOf({view.mapped.pos_x, view.mapped.pos_y, view.mapped.pos_z});
    return view;
}

// A decimal int32 as %ld prints it, whole text: digits with an optional minus.
bool ReadInt32(const std::string& text, int32_t& value) {
    // Eleven characters are enough for -2147483648, and the limit keeps the 64-bit sum from
    // overflowing.
    if (text.empty() || text.size() > 11) return false;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    if (text[0] == '-') v = -v;
    // The range is tested after the sign is applied, so the lowest int32 is accepted. `value` is
    // written only on success.
    if (v < INT32_MIN || v > INT32_MAX) return false;
    value = int32_t(v);
    return true;
}

// The position a found-star line of this name gives, when the line is exactly one.
std::optional<StarPosition> FoundLinePosition(const LineBytes& line, const NameField& name) {
    // The comma belongs to the prefix, so a longer name that begins with this one does not match.
    // Cutting the prefix off first also keeps commas inside the name out of the split.
    const std::string prefix = NameText(name) + ",";
    std::string text(reinterpret_cast<const char*>(line.data()), MAP_TEXT_WIDTH);
    if (text.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    text.erase(0, prefix.size());
    // For all blanks the search gives npos, and npos + 1 wraps to 0, which empties the text.
    text.erase(text.find_last_not_of(' ') + 1);
    StarPosition p;
    // `b` is npos when either comma is lacking. A third comma ends up in the last number, where
    // ReadInt32 refuses it.
    const size_t a = text.find(','), b = a == std::string::npos ? a : text.find(',', a + 1);
    if (b == std::string::npos) return std::nullopt;
    if (!ReadInt32(text.substr(0, a), p.px) || !ReadInt32(text.substr(a + 1, b - a - 1), p.py) ||
        !ReadInt32(text.substr(b + 1), p.pz))
        return std::nullopt;
    // Comparing the whole rebuilt line refuses what the parsing lets through, such as leading
    // zeros, "-0" or other bytes after the text columns.
    if (FoundLine(name, p.px, p.py, p.pz) != line) return std::nullopt;
    return p;
}

LineView ViewLine(const std::optional<FileBytes>& file, int64_t k, const NameField& name) {
    LineView view;
    view.bytes.fill(' ');
    if (!file) return view;
    view.bytes_present = CopyFrom(*file, k * MAP_LINE_SIZE, view.bytes.data(), MAP_LINE_SIZE);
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

}  // namespace

MapReport ReadMapReport(const MapFiles& files) {
    MapReport report;
    report.slots_exist = files.slots.has_value();
    report.lines_exist = files.lines.has_value();
    report.slots_length = files.slots ? int64_t(files.slots->size()) : 0;
    report.lines_length = files.lines ? int64_t(files.lines->size()) : 0;
    const FileBytes& map = files.map;
    // The existence flags and lengths are already set, so they are reported even for a map too
    // short to hold data_end.
    if (map.size() < size_t(DATA_END_SIZE)) return report;
    // A zero or negative data_end yields no records; one beyond the file is held back by the size
    // test in the loop.
    report.data_end = DecodeInt32(map.data());
    // The end is tested at record starts only: a data_end inside a record does not cut it.
    for (int64_t at = DATA_END_SIZE; at < report.data_end && at + STAR_RECORD_SIZE <= int64_t(map.size());
         at += STAR_RECORD_SIZE) {
        StarRecordBytes bytes;
        std::memcpy(bytes.data(), map.data() + at, bytes.size());
        ReportRecord r;
        r.offset = at;
        r.record = DecodeStarRecord(bytes);
        if (IsStar(r.record)) {
            // Only stars advance the count, so records of other kinds take up no slot or line
            // number.
            r.star = report.star_count++;
            r.slot = ViewSlot(files.slots, r.star, r.record.name_field);
            r.line = ViewLine(files.lines, r.star, r.record.name_field);
        }
        report.records.push_back(r);
    }
    return report;
}

std::optional<SectorCoords> SectorOf(const StarPosition& p) {
    // Each coordinate of a sector's star lies from the sector's coordinate minus
    // HALF_SECTOR to plus OFFSET_MASK - HALF_SECTOR: at most two grid values per axis.
    auto candidates = [](int32_t c, int64_t out[2]) {
        // The sums are 64-bit so that coordinates near the int32 limits do not overflow. For 56784
        // the range is -24287 to 106784, which holds the grid values 0 and 100000.
        const int64_t low = int64_t(c) - (OFFSET_MASK - HALF_SECTOR), high = int64_t(c) + HALF_SECTOR;
        // Rounds up to the next grid step. Division truncates toward zero, so a negative `low`
        // needs no added term: -24287 gives 0 and -329018 gives -3.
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
                // The ranges only narrow the choice to at most eight sectors; an exact match of
                // all three coordinates decides. The first match wins, lowest x first.
                if (PlaceStar(int32_t(xs[i]), int32_t(ys[j]), int32_t(zs[k]), s) && s.px == p.px && s.py == p.py &&
                    s.pz == p.pz)
                    return SectorCoords{int32_t(xs[i]), int32_t(ys[j]), int32_t(zs[k])};
            }
    return std::nullopt;
}

// `star_name` matters only for a placeholder, which carries no name. A slot holding Zeta at 1,2,3
// gives "Zeta,1,2,3" whichever star it belongs to.
std::optional<LineBytes> RebuiltLine(const SlotView& slot, const NameField& star_name) {
    switch (slot.state) {
        case SlotState::Found:
        case SlotState::OtherName:
            return FoundLine(slot.mapped.name_field, slot.mapped.pos_x, slot.mapped.pos_y, slot.mapped.pos_z);
        case SlotState::Placeholder: return PlaceholderLine(star_name);
        case SlotState::Missing:
        case SlotState::Partial: break;
    }
    return std::nullopt;
}

std::string KindText(const StarRecord& record) {
    // The byte stays unsigned so that values from 0x80 up print as two hex digits. A blank is
    // shown as 0x20.
    const uint8_t c = record.name_field[KIND_LETTER_INDEX];
    if (c > 0x20 && c < 0x7F) return std::string(1, char(c));
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", c);
    return text;
}

std::string NumberText(double value) {
    char text[40];
    // The longest shortest-form double takes 24 characters, so the buffer cannot run out. No
    // terminating zero is written, hence the length from `r.ptr`.
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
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
