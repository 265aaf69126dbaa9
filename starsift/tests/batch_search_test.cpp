// The fast engine against the literal one: for every box and identifier, the same
// status and position, whatever the method, kernel and number of threads.
#include "starsift/fast/batch_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "starsift/search/match_window.h"
#include "starsift/fast/search_box.h"
#include "starsift/search/sector_search.h"

using starsift::AxisValue;
using starsift::BatchHooks;
using starsift::BatchOptions;
using starsift::MakeSearchBox;
using starsift::ResolveThreadCount;
using starsift::SearchBox;
using starsift::SearchMethod;
using starsift::SearchProgress;
using starsift::SearchResult;
using starsift::SearchSectorsBatch;
using starsift::StarIdentifier;
using starsift::StarPosition;
using starsift::VisitOrder;

namespace {

struct BoxCase {
    const char* name;
    double x, y, z;  // centre (y already negated)
    int16_t nx, ny, nz;
};

const BoxCase BOXES[] = {
    {"default centre", 3797120, -4352112, -925018, 12, 10, 14},
    {"origin, pz around 0", 0, 0, 0, 16, 16, 16},
    {"origin again, few identifiers", 0, 0, 0, 16, 16, 16},
    {"wraps in X", 2147400000.0, 123456, -987654, 20, 10, 12},
    {"wraps in Y", -5000000, -2147450000.0, 4000000, 10, 24, 10},
    {"wraps in Z", 77777, 0, 2147483000.0, 10, 10, 30},
    {"far corner, collapsed windows", -2147000000.0, 2146000000.0, -2146500000.0, 11, 13, 10},
    {"long X, short Z", 123456789, -98765432, 55555, 40, 10, 10},
    {"long Z", -300000000, 200000000, -1000000, 10, 10, 41},
};

// A star's identifier moved so that it sits exactly on the low edge of the window
// (a match) or on the high edge (no match), where float64 allows it.
void AddEdgeIdentifiers(double id, std::vector<double>& ids) {
    double s = id + ID_SCALE;
    for (int32_t n = 0; n < 8; ++n, s = std::nextafter(s, -INFINITY))
        if (s - ID_SCALE == id) {
            ids.push_back(s);
            break;
        }
    s = id - ID_SCALE;
    for (int32_t n = 0; n < 8; ++n, s = std::nextafter(s, INFINITY))
        if (s + ID_SCALE == id) {
            ids.push_back(s);
            break;
        }
}

// Half real stars of the box, the rest stars just outside it, stars sharing their
// window with an earlier sector, identifiers on window edges, between stars, NaN
// and infinite.
std::vector<double> IdentifiersFor(const ScanBox& scan, uint32_t seed, int32_t count) {
    const SearchBox b = MakeSearchBox(scan);
    std::mt19937 rng(seed);
    std::vector<double> ids;
    auto star_at = [&](int64_t i, int64_t j, int64_t k, double& id) {
        StarPosition p;
        if (!PlaceStar(int32_t(b.x0 + uint32_t(i) * 100000u), int32_t(b.y0 + uint32_t(j) * 100000u),
                       int32_t(b.z0 + uint32_t(k) * 100000u), p))
            return false;
        id = StarIdentifier(p.px, p.py, p.pz);
        return true;
    };
    double id;
    while (int32_t(ids.size()) < count / 2)
        if (star_at(rng() % b.nx, rng() % b.ny, rng() % b.nz, id)) ids.push_back(id);
    for (int32_t n = 0; n < count / 8; ++n)
        if (star_at(n % 2 ? -1 : int64_t(b.nx), rng() % b.ny, rng() % b.nz, id)) ids.push_back(id);
    // Later sectors whose identifier lies within the window of an earlier one.
    std::vector<std::pair<double, uint64_t>> all;
    for (uint32_t i = 0; i < b.nx; ++i)
        for (uint32_t j = 0; j < b.ny; ++j)
            for (uint32_t k = 0; k < b.nz; ++k)
                if (star_at(i, j, k, id)) all.push_back({id, VisitOrder(b, i, j, k)});
    std::sort(all.begin(), all.end());
    int32_t shared = 0;
    for (size_t n = 1; n < all.size() && shared < 24; ++n)
        if (all[n].first - all[n - 1].first < ID_SCALE) {
            ids.push_back(all[n].second > all[n - 1].second ? all[n].first : all[n - 1].first);
            ++shared;
        }
    for (int32_t n = 0; n < 6; ++n) AddEdgeIdentifiers(ids[size_t(n)], ids);
    for (int32_t n = 0; n < 4; ++n) ids.push_back((ids[size_t(n)] + ids[size_t(n + 1)]) / 2);
    ids.push_back(std::numeric_limits<double>::quiet_NaN());
    ids.push_back(-std::numeric_limits<double>::quiet_NaN());
    ids.push_back(std::numeric_limits<double>::infinity());
    ids.push_back(-std::numeric_limits<double>::infinity());
    ids.push_back(ids[0]);  // the same identifier twice
    std::shuffle(ids.begin(), ids.end(), rng);
    return ids;
}

ScanBox MakeScan(const BoxCase& c) {
    ScanBox s;
    s.x_origin = c.x;
    s.y_origin = c.y;
    s.z_origin = c.z;
    s.x_range = c.nx;
    s.y_range = c.ny;
    s.z_range = c.nz;
    return s;
}

void ExpectSame(const SearchResult& want, const SearchResult& got, const char* what, double id) {
    EXPECT_EQ(got.search_status, want.search_status) << what << " id " << id;
    if (want.search_status == 0) {
        EXPECT_EQ(got.pos_x, want.pos_x) << what << " id " << id;
        EXPECT_EQ(got.pos_y, want.pos_y) << what << " id " << id;
        EXPECT_EQ(got.pos_z, want.pos_z) << what << " id " << id;
    }
}

struct Variant {
    const char* name;
    SearchMethod method;
    bool portable;
    int32_t threads;
};

const Variant VARIANTS[] = {
    {"automatic", SearchMethod::Automatic, false, 0},
    {"scan, one thread", SearchMethod::Scan, false, 1},
    {"scan, portable kernel, 3 threads", SearchMethod::Scan, true, 3},
    {"pruned, one thread", SearchMethod::Pruned, false, 1},
    {"pruned, portable kernel, 4 threads", SearchMethod::Pruned, true, 4},
};

TEST(BatchSearch, EqualsTheLiteralSearchOnRandomisedBoxes) {
    std::mt19937 rng(2024);
    std::vector<BoxCase> boxes(std::begin(BOXES), std::end(BOXES));
    for (int32_t n = 0; n < 4; ++n) {  // random centres anywhere in the 32-bit space
        boxes.push_back({"random centre", double(int32_t(rng())), double(int32_t(rng())), double(int32_t(rng())),
                         int16_t(10 + rng() % 8), int16_t(10 + rng() % 8), int16_t(10 + rng() % 8)});
    }
    uint32_t seed = 1;
    for (const BoxCase& c : boxes) {
        const ScanBox scan = MakeScan(c);
        // Mostly enough identifiers for the keyed filter; few (direct windows) on one box.
        const int32_t count = seed == 3 ? 6 : (seed == 1 ? 160 : 48);
        const std::vector<double> ids = IdentifiersFor(scan, seed++, count);
        std::vector<SearchResult> want;
        for (double id : ids) want.push_back(SearchSectors(scan, id));
        for (const Variant& v : VARIANTS) {
            std::vector<SearchResult> got(ids.size());
            BatchOptions options;
            options.method = v.method;
            options.portable_kernel = v.portable;
            options.threads = v.threads;
            EXPECT_TRUE(SearchSectorsBatch(scan, ids.data(), int32_t(ids.size()), got.data(), options));
            for (size_t s = 0; s < ids.size(); ++s) {
                SCOPED_TRACE(std::string(c.name) + ", " + v.name);
                ExpectSame(want[s], got[s], "", ids[s]);
            }
        }
    }
}

// Every identifier is settled exactly once with its final result; a found one is
// never settled before that result is certain, so the settled result equals it.
TEST(BatchSearch, SettlesEveryStarOnceWithItsFinalResult) {
    const ScanBox scan = MakeScan(BOXES[0]);
    const std::vector<double> ids = IdentifiersFor(scan, 99, 64);
    for (SearchMethod method : {SearchMethod::Scan, SearchMethod::Pruned}) {
        std::vector<SearchResult> got(ids.size()), settled(ids.size());
        std::vector<int32_t> times(ids.size(), 0);
        std::mutex mutex;
        int32_t overlapping = 0, inside = 0;
        BatchHooks hooks;
        hooks.settled = [&](int32_t s, const SearchResult& r) {
            if (!mutex.try_lock()) ++overlapping;
            else mutex.unlock();
            std::lock_guard<std::mutex> lock(mutex);
            ++inside;
            settled[size_t(s)] = r;
            ++times[size_t(s)];
        };
        BatchOptions options;
        options.method = method;
        options.threads = 4;
        ASSERT_TRUE(SearchSectorsBatch(scan, ids.data(), int32_t(ids.size()), got.data(), options, hooks));
        EXPECT_EQ(overlapping, 0);
        EXPECT_EQ(inside, int32_t(ids.size()));
        for (size_t s = 0; s < ids.size(); ++s) {
            EXPECT_EQ(times[s], 1) << s;
            ExpectSame(SearchSectors(scan, ids[s]), settled[s], "settled", ids[s]);
            ExpectSame(SearchSectors(scan, ids[s]), got[s], "result", ids[s]);
        }
    }
}

// A stop request ends the pass early; what was settled until then is final.
TEST(BatchSearch, StopsOnRequestKeepingWhatWasSettled) {
    ScanBox scan = MakeScan(BOXES[1]);
    scan.x_range = scan.y_range = scan.z_range = 60;
    std::vector<double> ids = IdentifiersFor(MakeScan(BOXES[1]), 5, 16);
    std::atomic<bool> stop{false};
    std::vector<int32_t> settled;
    BatchHooks hooks;
    hooks.stop = [&] { return stop.load(); };
    hooks.settled = [&](int32_t s, const SearchResult&) { settled.push_back(s); };
    hooks.progress = [&](const SearchProgress& p) {
        if (p.sectors_done > 0) stop = true;
    };
    BatchOptions options;
    options.method = SearchMethod::Scan;
    options.threads = 1;
    std::vector<SearchResult> got(ids.size());
    EXPECT_FALSE(SearchSectorsBatch(scan, ids.data(), int32_t(ids.size()), got.data(), options, hooks));
    EXPECT_LT(settled.size(), ids.size());
    for (int32_t s : settled)
        ExpectSame(SearchSectors(scan, ids[size_t(s)]), got[size_t(s)], "stopped", ids[size_t(s)]);
}

// Pruned and scanned passes agree on a box too large for the literal search in a
// test (1.2 million sectors per identifier), with the stars spread over all of it.
TEST(BatchSearch, PrunedEqualsScanOnALargerBox) {
    const BoxCase c{"larger", 0, 50000000, -40000000, 300, 40, 100};
    const ScanBox scan = MakeScan(c);
    const SearchBox b = MakeSearchBox(scan);
    std::mt19937 rng(3);
    std::vector<double> ids;
    while (ids.size() < 40) {
        StarPosition p;
        if (PlaceStar(AxisValue(b.x0, rng() % b.nx), AxisValue(b.y0, rng() % b.ny), AxisValue(b.z0, rng() % b.nz), p))
            ids.push_back(StarIdentifier(p.px, p.py, p.pz));
    }
    for (size_t n = 0; n < 10; ++n) ids.push_back(ids[n] * 1.001);
    std::vector<SearchResult> scanned(ids.size()), pruned(ids.size());
    BatchOptions options;
    options.method = SearchMethod::Scan;
    ASSERT_TRUE(SearchSectorsBatch(scan, ids.data(), int32_t(ids.size()), scanned.data(), options));
    options.method = SearchMethod::Pruned;
    ASSERT_TRUE(SearchSectorsBatch(scan, ids.data(), int32_t(ids.size()), pruned.data(), options));
    int32_t found = 0;
    for (size_t s = 0; s < ids.size(); ++s) {
        ExpectSame(scanned[s], pruned[s], "pruned", ids[s]);
        found += scanned[s].search_status == 0 ? 1 : 0;
    }
    EXPECT_GE(found, 40);
}

}  // namespace

namespace {

// --threads N means at most N threads and never more than one per processor; 0
// means one per processor.
TEST(BatchSearch, ThreadCountIsAtMostOnePerProcessor) {
    const int32_t processors = int32_t(std::max(1u, std::thread::hardware_concurrency()));
    const struct {
        int32_t asked, used;
    } cases[] = {{0, processors}, {1, 1}, {processors, processors}, {processors + 1, processors}, {4096, processors}};
    for (const auto& c : cases) EXPECT_EQ(ResolveThreadCount(c.asked), c.used) << c.asked;
}

}  // namespace
