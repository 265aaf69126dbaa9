// The search the run applies to each star: a box and an identifier in, status and
// position out. SelectStarSearch is the one place where the engine is chosen.
#pragma once
#include <functional>

#include "starsift/sector_search.h"

using StarSearch = std::function<SearchResult(const ScanBox& box, double star_id)>;

// The engine for a run allowed `threads` threads (0: all processors).
StarSearch SelectStarSearch(int threads);
