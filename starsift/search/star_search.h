// A search the run can apply star by star: a box and an identifier in, status and
// position out. The literal SearchSectors is one; a run given none searches all
// its stars at once with the fast engine (batch_search.h).
#pragma once
#include <functional>

#include "starsift/search/sector_search.h"

namespace starsift {

using StarSearch = std::function<SearchResult(const ScanBox& box, double star_id)>;

}  // namespace starsift
