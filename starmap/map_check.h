// Whether STARMAP2.BIN and STARMAP.TXT are in step with STARMAP.BIN and with each
// other, as a scanner run leaves them: every star has a whole slot and a whole
// line; a slot holds the star's name (with search status 0, zero reserved bytes
// and a position whose identifier falls in the record's match window) or is a
// placeholder; every line equals the line rebuilt from its slot; neither file
// holds anything after the last star's slot and line. Pure.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "starmap/map_report.h"

namespace starmap {

struct CheckProblem {
    int64_t star = -1;  // the star it concerns; -1 for the file as a whole
    std::string name;   // that star's name text
    std::string what;   // what is wrong, in words
};

std::vector<CheckProblem> CheckMap(const MapReport& report);

// The same in the order CheckMap gives them, for a walk in batches: the result
// files' own problems (before any record), the problems of one record, and
// what the result files hold after the last star's (once star_count is known).
std::vector<CheckProblem> MissingFileProblems(const MapReport& facts);
void RecordProblems(const ReportRecord& record, const MapReport& facts, std::vector<CheckProblem>& out);
std::vector<CheckProblem> TailProblems(const MapReport& facts);

// One line: `star K "NAME": WHAT`, or `WHAT` for a whole file; no line break.
std::string ProblemLine(const CheckProblem& problem);

}  // namespace starmap
