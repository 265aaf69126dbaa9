#include "starsift/fast/batch_search.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "starsift/search/match_window.h"
#include "starsift/fast/search_box.h"
#include "starsift/fast/pass_plans.h"

namespace starsift {

namespace {

// The indices come out in ascending order, which the settling loop in SearchSectorsBatch depends
// on.
std::vector<int32_t> LiveStars(const std::vector<MatchWindow>& windows) {
    std::vector<int32_t> live;
    for (size_t s = 0; s < windows.size(); ++s)
        if (WindowCanMatch(windows[s])) live.push_back(int32_t(s));
    return live;
}

std::vector<MatchWindow> WindowsOf(const double* star_ids, int32_t count) {
    // A negative count gives no windows instead of a huge size.
    std::vector<MatchWindow> windows(size_t(count > 0 ? count : 0));
    for (size_t s = 0; s < windows.size(); ++s) windows[s] = MakeMatchWindow(star_ids[s]);
    return windows;
}

// Equal estimates go to Scan.
SearchMethod Choose(const PassInputs& in) {
    if (in.stars.empty()) return SearchMethod::Scan;
    const double scan = ScanPassNanoseconds(in.box, in.stars.size());
    const double pruned = PrunedPassNanoseconds(in.box, in.stars.size());
    return pruned < scan ? SearchMethod::Pruned : SearchMethod::Scan;
}

}  // namespace

}  // namespace starsift

int32_t (*HostGrantedProcessors)() = nullptr;

namespace starsift {

int32_t ResolveThreadCount(int32_t threads) {
    // More threads than processors only take turns on them.
    const unsigned n = std::thread::hardware_concurrency();
    const int32_t processors = n > 0 ? int32_t(n) : 1;
    if (threads > 0) return std::min(threads, processors);
    const int32_t granted = HostGrantedProcessors != nullptr ? HostGrantedProcessors() : processors;
    return std::clamp(granted, int32_t(1), processors);
}

SearchEstimate EstimateSearch(const ScanBox& box, const double* star_ids, int32_t count, int32_t threads) {
    const auto windows = std::make_shared<const std::vector<MatchWindow>>(WindowsOf(star_ids, count));
    PassInputs in;
    in.box = MakeSearchBox(box);
    in.windows = windows;
    in.stars = LiveStars(*windows);
    SearchEstimate e;
    e.method = Choose(in);
    e.stars = int32_t(in.stars.size());
    e.threads = ResolveThreadCount(threads);
    if (e.stars == 0) return e;
    const double nanoseconds = e.method == SearchMethod::Pruned ? PrunedPassNanoseconds(in.box, in.stars.size())
                                                                : ScanPassNanoseconds(in.box, in.stars.size());
    e.seconds = nanoseconds * 1e-9 / e.threads;
    return e;
}

bool SearchSectorsBatch(const ScanBox& box, const double* star_ids, int32_t count, SearchResult* results,
                        const BatchOptions& options, const BatchHooks& hooks) {
    const auto windows = std::make_shared<const std::vector<MatchWindow>>(WindowsOf(star_ids, count));
    PassInputs in;
    in.box = MakeSearchBox(box);
    in.windows = windows;
    in.stars = LiveStars(*windows);
    in.isa = options.portable_kernel ? KernelIsa::Portable : BestKernelIsa();

    for (int32_t s = 0; s < count; ++s) results[s] = SearchResult{};
    // Identifiers that no sector can match are final before the pass begins.
    for (int32_t s = 0, next = 0; s < count; ++s) {
        if (next < int32_t(in.stars.size()) && in.stars[size_t(next)] == s) {
            ++next;
            continue;
        }
        if (hooks.settled) hooks.settled(s, results[s]);
    }
    if (in.stars.empty()) return true;

    const SearchMethod method = options.method == SearchMethod::Automatic ? Choose(in) : options.method;
    const std::shared_ptr<const PassPlan> plan = method == SearchMethod::Pruned ? MakePrunedPass(in) : MakeScanPass(in);
    PassHooks pass_hooks;
    pass_hooks.stop = hooks.stop;
    pass_hooks.progress = hooks.progress;
    pass_hooks.settled = [&](int32_t star, bool found, uint64_t order) {
        SearchResult r;
        if (found) {
            const SectorIndex at = DecodeVisitOrder(in.box, order);
            StarPosition p;
            PlaceStar(AxisValue(in.box.x0, at.i), AxisValue(in.box.y0, at.j), AxisValue(in.box.z0, at.k), p);
            r = {0, p.px, p.py, p.pz};
        }
        results[star] = r;
        if (hooks.settled) hooks.settled(star, r);
    };
    // The processors granted are learned beside the pass (the host reads the
    // system's files for them), and only when it is worth more than one thread.
    const int32_t asked = options.threads;
    return RunPass(
        plan, count, in.stars, [asked] { return ResolveThreadCount(asked); }, pass_hooks);
}

}  // namespace starsift
