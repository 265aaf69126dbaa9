// The fast search engine: every identifier of a run searched in one pass over the
// box, on all processors, giving for each identifier exactly the status and
// position that SearchSectors gives for it alone (the first match in visit order).
// The pass either scans every sector (vectorised, all stars at once) or, for large
// boxes and few stars, evaluates only the rows a conservative bound leaves; the
// cheaper of the two is chosen from the box and the number of stars.
//
// Results become final star by star while the pass runs: settled is called once
// for every identifier as soon as its result can no longer change (an identifier
// that cannot match at all at once, a found one once everything before its match
// has been evaluated, the others when the pass ends). Calls to settled and
// progress never overlap. When stop returns true (it is asked before every part of
// the box) the pass ends early; the function then returns false and identifiers
// not yet settled keep status -1.
#pragma once
#include <cstdint>
#include <functional>

#include "starsift/fast/pass_runner.h"
#include "starsift/search/sector_search.h"

namespace starsift {

enum class SearchMethod : uint8_t { Automatic, Scan, Pruned };

struct BatchOptions {
    int32_t threads = 0;  // 0: every processor; never more than there are processors
    SearchMethod method = SearchMethod::Automatic;
    bool portable_kernel = false;  // the portable kernel even where AVX2 runs
};

struct BatchHooks {
    std::function<void(int32_t index, const SearchResult& result)> settled;
    std::function<void(const SearchProgress& progress)> progress;
    std::function<bool()> stop;
};

bool SearchSectorsBatch(const ScanBox& box, const double* star_ids, int32_t count, SearchResult* results,
                        const BatchOptions& options, const BatchHooks& hooks = {});

// A search with SearchSectorsBatch's contract, done elsewhere (other processes).
using BatchSearchFunction =
    std::function<bool(const ScanBox& box, const double* star_ids, int32_t count, SearchResult* results,
                       const BatchOptions& options, const BatchHooks& hooks)>;

// What a search of these identifiers would take, without searching: the method
// Automatic picks, the identifiers it would search (those that can match at
// all), the threads and the time the cost model gives for the whole box.
struct SearchEstimate {
    SearchMethod method = SearchMethod::Scan;
    int32_t stars = 0;
    int32_t threads = 1;
    double seconds = 0.0;
};
SearchEstimate EstimateSearch(const ScanBox& box, const double* star_ids, int32_t count, int32_t threads);

// Number of threads the option value stands for: at most one per processor of
// the machine; 0: the processors this process is granted (HostGrantedProcessors),
// every processor when the host sets none.
int32_t ResolveThreadCount(int32_t threads);

}  // namespace starsift

// Set by the host: how many processors the process may run on.
extern int32_t (*HostGrantedProcessors)();
