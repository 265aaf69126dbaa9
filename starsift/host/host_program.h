// The starsift program on the host: host options, then one scanner run on the
// console, its progress on a terminal's standard error, and a clean end on the
// stop signals once the key is pressed. With an empty search the run uses the
// fast engine (the program); a benchmark builds the same program star by star.
#pragma once
#include <string>
#include <vector>

#include "starsift/search/star_search.h"

// args excludes the program name. Returns the exit status, or ends the process by
// the stop signal that ended the run.
int RunStarsiftProgram(const std::vector<std::string>& args, const StarSearch& search);
