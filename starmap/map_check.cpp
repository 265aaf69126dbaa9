/*
 * Compares each star's record with its slot in STARMAP2.BIN and its line in STARMAP.TXT, and words
 * every disagreement as a problem. The slot is judged against the record, then the line against
 * what the slot gives, so a wrong slot and a wrong line are told apart. A missing file is reported
 * once, and its flag then silences the message for each star. What follows the last star is judged
 * from the file lengths, so that stage comes after the records. CheckMap runs the stages over a
 * whole report; a caller with batches runs them itself in the same order.
 */
#include "starmap/map_check.h"

#include <cstdio>

#include "starmap/text_escape.h"
#include "starsift/search/match_window.h"
#include "starsift/search/sector_search.h"

using starsift::InWindow;
using starsift::KIND_LETTER_INDEX;
using starsift::LineBytes;
using starsift::MakeMatchWindow;
using starsift::MAP_LINE_SIZE;
using starsift::MAP_TEXT_WIDTH;
using starsift::MAPPED_NAME_OFFSET;
using starsift::MAPPED_RECORD_SIZE;
using starsift::NameField;
using starsift::NameText;
using starsift::STAR_KIND;
using starsift::StarIdentifier;

namespace starmap {

namespace {

// Built by appends: GCC 12 warns falsely (-Wrestrict) on the string temporaries.
std::string Quoted(const std::string& bytes) {
    std::string text = "\"";
    text += PrintableText(bytes);
    text += '"';
    return text;
}

// A line's text without its trailing blanks, and without CR LF when they are there.
std::string LineText(const uint8_t* bytes, int32_t size) {
    std::string text(reinterpret_cast<const char*>(bytes), size_t(size));
    // Only a line of full size can have its CR LF at this place; any other ending stays in the
    // text and shows up in the message.
    if (size == MAP_LINE_SIZE && text.compare(MAP_TEXT_WIDTH, 2, "\r\n") == 0) text.resize(MAP_TEXT_WIDTH);
    // In a line of blanks nothing is found and npos + 1 wraps to 0, so the whole text goes. "AB  "
    // finds 1 and is cut from 2.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string Position(const MappedRecord& m) {
    char text[48];
    std::snprintf(text, sizeof text, "%ld,%ld,%ld", long(m.pos_x), long(m.pos_y), long(m.pos_z));
    return text;
}

// Every state but Found settles the matter with at most one message. A placeholder is a valid
// answer for a star without a position and gives none.
void CheckSlot(const ReportRecord& r, bool slots_exist, std::vector<std::string>& out) {
    const SlotView& s = r.slot;
    switch (s.state) {
        case SlotState::Missing:
            if (slots_exist) out.push_back("no slot in STARMAP2.BIN");
            return;
        case SlotState::Partial:
            out.push_back("STARMAP2.BIN ends inside its slot (" + std::to_string(s.bytes_present) + " of 44 bytes)");
            return;
        case SlotState::Placeholder: return;
        case SlotState::OtherName: {
            const NameField& n = s.mapped.name_field;
            // The kind letter shows whether these bytes are a star's name at all, which separates
            // a slot out of order from one with other content.
            if (n[KIND_LETTER_INDEX] == STAR_KIND)
                out.push_back("slot holds another star's name " + Quoted(NameText(n)));
            else
                out.push_back("slot holds neither its name nor a placeholder (name bytes " + Quoted(NameText(n)) + ")");
            return;
        }
        case SlotState::Found: break;
    }
    // From here the slot bears the star's own name. The checks are independent, so one slot can
    // give up to three messages.
    if (s.mapped.search_status != 0)
        out.push_back("slot holds its name with search status " + std::to_string(s.mapped.search_status) +
                      " (a found slot has 0)");
    for (int i = 16; i < MAPPED_NAME_OFFSET; ++i)
        if (s.bytes[size_t(i)] != 0) {
            out.push_back("slot's reserved bytes 16 to 19 are not zero");
            break;
        }
    // The identifier is worked out again from the stored position and must fall in the window
    // around the record's star_id. This finds a position that belongs to another star even though
    // the name is right.
    const double id = StarIdentifier(s.mapped.pos_x, s.mapped.pos_y, s.mapped.pos_z);
    if (!InWindow(MakeMatchWindow(r.record.star_id), id))
        out.push_back("position " + Position(s.mapped) + " has identifier " + NumberText(id) +
                      ", outside the record's window around " + NumberText(r.record.star_id));
}

void CheckLine(const ReportRecord& r, bool lines_exist, std::vector<std::string>& out) {
    const LineView& l = r.line;
    if (l.state == LineState::Missing) {
        if (lines_exist) out.push_back("no line in STARMAP.TXT");
        return;
    }
    if (l.state == LineState::Partial) {
        out.push_back("STARMAP.TXT ends inside its line (" + std::to_string(l.bytes_present) + " of 62 bytes)");
        return;
    }
    // A slot that determines its line gives it back byte for byte, and the comparison includes the
    // line end. When there is none to rebuild, the state found while reading decides.
    const std::optional<LineBytes> rebuilt = RebuiltLine(r.slot, r.record.name_field);
    if (rebuilt) {
        if (*rebuilt != l.bytes)
            out.push_back("line " + Quoted(LineText(l.bytes.data(), MAP_LINE_SIZE)) + " differs from " +
                          Quoted(LineText(rebuilt->data(), MAP_LINE_SIZE)) + " that its slot gives");
    } else if (l.state == LineState::Other) {
        // Without a slot the line can only be one the scanner writes for this star.
        out.push_back("line " + Quoted(LineText(l.bytes.data(), MAP_LINE_SIZE)) +
                      " is neither its placeholder line nor a found-star line of its name");
    }
}

// What a result file holds after the last star's slot or line.
void CheckTail(const char* file, int64_t length, int32_t unit, int64_t stars, std::vector<CheckProblem>& out) {
    // With 10 stars and 44-byte slots, 440 bytes are used. A length of 500 leaves 60: one whole
    // slot and 16 bytes of a partial one, so both messages appear. A file that is too short gives
    // none here, as its stars report their own missing slots or lines.
    const int64_t used = stars * unit;
    if (length <= used) return;
    const int64_t whole = (length - used) / unit, rest = (length - used) % unit;
    // Told from the size alone, which works because slots and lines differ in length.
    const char* kind = unit == MAPPED_RECORD_SIZE ? "slot" : "line";
    if (whole > 0)
        out.push_back({-1, "",
                       std::string(file) + " holds " + std::to_string(whole) + " " + kind + (whole == 1 ? "" : "s") +
                           " after the last star's (" + std::to_string(stars) + " star" + (stars == 1 ? "" : "s") +
                           " in STARMAP.BIN)"});
    if (rest > 0)
        out.push_back({-1, "",
                       std::string(file) + " ends in " + std::to_string(rest) + " bytes of a partial " + kind +
                           " after the last star's"});
}

}  // namespace

std::vector<CheckProblem> MissingFileProblems(const MapReport& facts) {
    std::vector<CheckProblem> problems;
    if (!facts.slots_exist) problems.push_back({-1, "", "STARMAP2.BIN does not exist"});
    if (!facts.lines_exist) problems.push_back({-1, "", "STARMAP.TXT does not exist"});
    return problems;
}

void RecordProblems(const ReportRecord& r, const MapReport& facts, std::vector<CheckProblem>& problems) {
    // A record that is no star has no slot or line of its own to compare.
    if (r.star < 0) return;
    std::vector<std::string> what;
    CheckSlot(r, facts.slots_exist, what);
    CheckLine(r, facts.lines_exist, what);
    // The name comes from the map's record, not from the slot, whose name may be the very thing
    // that is wrong.
    for (std::string& w : what) problems.push_back({r.star, NameText(r.record.name_field), std::move(w)});
}

// The facts must be complete: with a star count taken in mid-walk, the slots and lines of later
// stars would look like leftovers.
std::vector<CheckProblem> TailProblems(const MapReport& facts) {
    std::vector<CheckProblem> problems;
    CheckTail("STARMAP2.BIN", facts.slots_length, MAPPED_RECORD_SIZE, facts.star_count, problems);
    CheckTail("STARMAP.TXT", facts.lines_length, MAP_LINE_SIZE, facts.star_count, problems);
    return problems;
}

std::vector<CheckProblem> CheckMap(const MapReport& report) {
    std::vector<CheckProblem> problems = MissingFileProblems(report);
    for (const ReportRecord& r : report.records) RecordProblems(r, report, problems);
    for (CheckProblem& p : TailProblems(report)) problems.push_back(std::move(p));
    return problems;
}

std::string ProblemLine(const CheckProblem& p) {
    // Problems of a whole file carry star -1 and print without a star. Others read like: star 12
    // "NAME": no line in STARMAP.TXT.
    if (p.star < 0) return p.what;
    return "star " + std::to_string(p.star) + " " + Quoted(p.name) + ": " + p.what;
}

}  // namespace starmap
