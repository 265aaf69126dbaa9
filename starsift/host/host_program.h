// The starsift program on the host: host options, then one scanner run on the
// console, its progress on a terminal's standard error, and a clean end on the
// stop signals once the key is pressed. With an empty search the run uses the
// fast engine (the program); a benchmark builds the same program star by star.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "starsift/fast/batch_search.h"
#include "starsift/search/star_search.h"

namespace starsift {

// What a host that runs the program over several processes puts in its place.
struct ProgramSeams {
    starsift::BatchSearchFunction search_batch;  // the fast engine's batches searched elsewhere; empty: here
    // When the run was stopped, before the process ends by the stop signal: a
    // status to return instead, or -1 to end by the signal.
    std::function<int()> stopped;
};

// args excludes the program name. Returns the exit status, or ends the process by
// the stop signal that ended the run.
int RunStarsiftProgram(const std::vector<std::string>& args, const starsift::StarSearch& search,
                       const ProgramSeams& seams = {});

}  // namespace starsift
