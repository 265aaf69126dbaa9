// The listing of a star map: every record of STARMAP.BIN in file order with its
// kind letter, name and identifier, and for stars the number k, the state of
// slot k (with the position it holds and that position's sector) and of line k.
// Positions are as the result files hold them (Y in the search's sense, as
// STARMAP.TXT shows them). Three forms: aligned text for people, CSV (RFC 4180,
// header row, CR LF line ends) and JSON. Pure: text into a stream.
#pragma once
#include <ostream>

#include "starmap/command_line.h"
#include "starmap/map_report.h"

namespace starmap {

// The CSV columns, in order.
constexpr const char* LIST_CSV_COLUMNS[] = {"record",     "offset",   "kind",     "star",      "name",
                                            "identifier", "slot",     "x",        "y",         "z",
                                            "sector_x",   "sector_y", "sector_z", "slot_name", "line"};

void WriteListText(const MapReport& report, std::ostream& out);
void WriteListCsv(const MapReport& report, std::ostream& out);
void WriteListJson(const MapReport& report, std::ostream& out);

// The same in pieces, for a walk in batches: the head, each record in file order,
// the tail. The JSON head needs the facts with star_count already counted.
class ListWriter {
public:
    ListWriter(ListFormat format, std::ostream& out) : format_(format), out_(out) {}
    void Head(const MapReport& facts);
    void Record(const ReportRecord& record);
    void Tail();

private:
    ListFormat format_;
    std::ostream& out_;
    bool first_ = true;
};

}  // namespace starmap
