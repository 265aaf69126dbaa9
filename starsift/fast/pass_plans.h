// The two ways to cover a box for a set of stars, both as PassPlans for RunPass:
// the scan evaluates every sector (row blocks of eight Z, keyed windows for large
// sets of stars); the pruned search evaluates, per column (X, Z) and star, only the
// Y rows that a conservative bound leaves, and whole columns where no bound helps.
#pragma once
#include <memory>
#include <vector>

#include "starsift/search/match_window.h"
#include "starsift/fast/search_box.h"
#include "starsift/fast/pass_runner.h"
#include "starsift/fast/sector_kernel.h"

namespace starsift {

struct PassInputs {
    SearchBox box;
    // One per star of the batch; shared, as the plan may outlive its caller's pass
    // (pass_runner.h).
    std::shared_ptr<const std::vector<MatchWindow>> windows;
    std::vector<int32_t> stars;  // the stars to search
    KernelIsa isa = KernelIsa::Portable;
};

std::unique_ptr<PassPlan> MakeScanPass(const PassInputs& inputs);
std::unique_ptr<PassPlan> MakePrunedPass(const PassInputs& inputs);

// Cost model, nanoseconds on one core, measured on the benchmark machine.
constexpr double SCAN_NS_PER_SECTOR = 0.5;
constexpr double SCAN_NS_PER_EXTRA_WINDOW = 0.2;
constexpr double SCAN_NS_PER_SECTOR_KEYED = 2.1;
constexpr double PRUNED_NS_PER_COLUMN = 3.0;
constexpr double PRUNED_NS_PER_STAR_COLUMN = 4.0;

double ScanNanosecondsPerSector(size_t star_count);

// Rough cost of each pass on one core in nanoseconds, without building it.
double ScanPassNanoseconds(const SearchBox& box, size_t star_count);
double PrunedPassNanoseconds(const SearchBox& box, size_t star_count);

// Z of the box whose column has no bound (its pz interval holds 0 or wraps).
bool WholeColumnZ(int32_t Z);

}  // namespace starsift
