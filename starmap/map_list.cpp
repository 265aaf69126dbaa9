/*
 * Renders a star map report as aligned text, CSV or JSON into a caller's stream, one row or object
 * per record. ListWriter picks the functions for its format, and the whole-report functions drive
 * it through WriteList, so a walk in batches gives the same listing. Head comes first, then Record
 * in file order, then Tail, which only JSON needs, to close its array. Records that are not stars
 * stay in the listing without slot or line values.
 */
#include "starmap/map_list.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "starmap/text_escape.h"

using starsift::NameField;
using starsift::NameText;
using starsift::STAR_RECORD_SIZE;

namespace starmap {

namespace {

// A position is listed only for a slot that holds the star's own name. The other states have
// decoded numbers too, but those come from zeros, a cut slot or a slot with another name.
bool HoldsPosition(const ReportRecord& r) { return r.star >= 0 && r.slot.state == SlotState::Found; }

std::string NameOf(const NameField& field) { return NameText(field); }

// Text padded with blanks to `width` characters (UTF-8 sequences count as one).
std::string Pad(const std::string& text, size_t width) {
    size_t chars = 0;
    // UTF-8 continuation bytes have the top bits 10, so leaving them out counts characters: the
    // two bytes C3 A9 count as one.
    for (const char c : text)
        if ((uint8_t(c) & 0xC0) != 0x80) ++chars;
    return chars >= width ? text : text + std::string(width - chars, ' ');
}

std::string Triple(int32_t x, int32_t y, int32_t z) {
    // An int32 takes at most 11 characters, so three with two commas need 35 and the terminator;
    // the 36-wide position and sector columns then keep a blank to spare.
    char text[48];
    std::snprintf(text, sizeof text, "%ld,%ld,%ld", long(x), long(y), long(z));
    return text;
}

void TextHead(std::ostream& out) {
    out << Pad("record", 7) << Pad("kind", 6) << Pad("star", 7) << Pad("name", 26) << Pad("identifier", 25)
        << Pad("slot", 14) << Pad("position", 36) << Pad("sector", 36) << "line\n";
}

void TextRecord(const ReportRecord& r, std::ostream& out) {
    // Offsets count the data_end field in front, and the division drops it: with 32-byte records,
    // offsets 4, 36 and 68 give records 0, 1 and 2.
    std::string line = Pad(std::to_string(r.offset / STAR_RECORD_SIZE), 7) + Pad(KindText(r.record), 6);
    line += Pad(r.star >= 0 ? std::to_string(r.star) : "-", 7);
    line += Pad(PrintableText(NameOf(r.record.name_field)), 26) + Pad(NumberText(r.record.star_id), 25);
    if (r.star >= 0) {
        std::string slot = SlotStateName(r.slot.state), position, sector;
        if (r.slot.state == SlotState::OtherName)
            slot += " \"" + PrintableText(NameOf(r.slot.mapped.name_field)) + "\"";
        if (HoldsPosition(r)) {
            const MappedRecord& m = r.slot.mapped;
            position = Triple(m.pos_x, m.pos_y, m.pos_z);
            if (r.slot.sector) sector = Triple(r.slot.sector->x, r.slot.sector->y, r.slot.sector->z);
            else sector = "none";
        }
        // The blank is added outside the padding so that a long slot text still stays apart from
        // the position: other-name with quotes around an empty name already takes 13 characters.
        line += Pad(slot, 13) + " " + Pad(position, 35) + " " + Pad(sector, 35) + " " + LineStateName(r.line.state);
    }
    line.erase(line.find_last_not_of(' ') + 1);
    out << line << '\n';
}

void CsvHead(std::ostream& out) {
    std::string head;
    for (const char* column : LIST_CSV_COLUMNS) head += std::string(head.empty() ? "" : ",") + column;
    out << head << "\r\n";
}

// Fields are written by hand in the order of LIST_CSV_COLUMNS, so both must change together. Each
// row has 14 separating commas whatever the record is, which keeps the later columns in place.
void CsvRecord(const ReportRecord& r, std::ostream& out) {
    std::string row = std::to_string(r.offset / STAR_RECORD_SIZE) + "," + std::to_string(r.offset) + ",";
    row += CsvField(KindText(r.record)) + "," + (r.star >= 0 ? std::to_string(r.star) : "") + ",";
    row += CsvField(NameOf(r.record.name_field)) + "," + NumberText(r.record.star_id) + ",";
    if (r.star >= 0) row += SlotStateName(r.slot.state);
    row += ",";
    if (HoldsPosition(r)) {
        const MappedRecord& m = r.slot.mapped;
        row += std::to_string(m.pos_x) + "," + std::to_string(m.pos_y) + "," + std::to_string(m.pos_z) + ",";
        if (r.slot.sector)
            row += std::to_string(r.slot.sector->x) + "," + std::to_string(r.slot.sector->y) + "," +
                   std::to_string(r.slot.sector->z) + ",";
        else row += ",,,";
    } else {
        // Six commas stand for x, y, z and the three sector columns, each left empty.
        row += ",,,,,,";
    }
    if (r.star >= 0 && r.slot.state == SlotState::OtherName) row += CsvField(NameOf(r.slot.mapped.name_field));
    row += ",";
    if (r.star >= 0) row += LineStateName(r.line.state);
    out << row << "\r\n";
}

void JsonHead(const MapReport& report, std::ostream& out) {
    const auto file = [](bool exists, int64_t length) {
        return std::string("{\"exists\": ") + (exists ? "true" : "false") + ", \"length\": " + std::to_string(length) +
               "}";
    };
    out << "{\n  \"data_end\": " << report.data_end << ",\n  \"stars\": " << report.star_count
        << ",\n  \"slots_file\": " << file(report.slots_exist, report.slots_length)
        << ",\n  \"lines_file\": " << file(report.lines_exist, report.lines_length) << ",\n  \"records\": [";
}

// The comma goes before each object but the first, so no object needs to know whether another
// follows; the line break after the last one comes from JsonTail.
void JsonRecord(const ReportRecord& r, bool first, std::ostream& out) {
    std::string o = first ? "\n    {" : ",\n    {";
    o += "\"record\": " + std::to_string(r.offset / STAR_RECORD_SIZE) + ", \"offset\": " + std::to_string(r.offset);
    o += ", \"kind\": " + JsonString(KindText(r.record));
    o += ", \"star\": " + (r.star >= 0 ? std::to_string(r.star) : "null");
    o += ", \"name\": " + JsonString(NameOf(r.record.name_field));
    // JSON has no infinity or NaN, so such an identifier becomes null; text and CSV show it as
    // NumberText gives it.
    o += ", \"identifier\": " + (std::isfinite(r.record.star_id) ? NumberText(r.record.star_id) : "null");
    if (r.star < 0) {
        o += ", \"slot\": null, \"x\": null, \"y\": null, \"z\": null, \"sector\": null, \"slot_name\": null, "
             "\"line\": null}";
        out << o;
        return;
    }
    o += ", \"slot\": " + JsonString(SlotStateName(r.slot.state));
    if (HoldsPosition(r)) {
        const MappedRecord& m = r.slot.mapped;
        o += ", \"x\": " + std::to_string(m.pos_x) + ", \"y\": " + std::to_string(m.pos_y) +
             ", \"z\": " + std::to_string(m.pos_z) + ", \"search_status\": " + std::to_string(m.search_status);
        if (r.slot.sector)
            o += ", \"sector\": [" + std::to_string(r.slot.sector->x) + ", " + std::to_string(r.slot.sector->y) + ", " +
                 std::to_string(r.slot.sector->z) + "]";
        else o += ", \"sector\": null";
    } else {
        o += ", \"x\": null, \"y\": null, \"z\": null, \"sector\": null";
    }
    o += ", \"slot_name\": " +
         (r.slot.state == SlotState::OtherName ? JsonString(NameOf(r.slot.mapped.name_field)) : "null");
    o += ", \"line\": " + JsonString(LineStateName(r.line.state)) + "}";
    out << o;
}

void JsonTail(bool empty, std::ostream& out) { out << (empty ? "]\n}\n" : "\n  ]\n}\n"); }

}  // namespace

void ListWriter::Head(const MapReport& facts) {
    switch (format_) {
        case ListFormat::Text: TextHead(out_); break;
        case ListFormat::Csv: CsvHead(out_); break;
        case ListFormat::Json: JsonHead(facts, out_); break;
    }
}

void ListWriter::Record(const ReportRecord& record) {
    switch (format_) {
        case ListFormat::Text: TextRecord(record, out_); break;
        case ListFormat::Csv: CsvRecord(record, out_); break;
        case ListFormat::Json: JsonRecord(record, first_, out_); break;
    }
    first_ = false;
}

void ListWriter::Tail() {
    // first_ is still true here only if Record was never called, so it doubles as the sign of an
    // empty list.
    if (format_ == ListFormat::Json) JsonTail(first_, out_);
}

namespace {

void WriteList(ListFormat format, const MapReport& report, std::ostream& out) {
    ListWriter writer(format, out);
    writer.Head(report);
    for (const ReportRecord& r : report.records) writer.Record(r);
    writer.Tail();
}

}  // namespace

void WriteListText(const MapReport& report, std::ostream& out) { WriteList(ListFormat::Text, report, out); }
void WriteListCsv(const MapReport& report, std::ostream& out) { WriteList(ListFormat::Csv, report, out); }
void WriteListJson(const MapReport& report, std::ostream& out) { WriteList(ListFormat::Json, report, out); }

}  // namespace starmap
