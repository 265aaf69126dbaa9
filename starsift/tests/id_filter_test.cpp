#include "starsift/fast/id_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using starsift::BuildWindowIndex;
using starsift::FilterAccepts;
using starsift::FilterOf;
using starsift::FLOAT_ID_ERROR;
using starsift::ForEachCandidate;
using starsift::IdFilter;
using starsift::InWindow;
using starsift::MakeMatchWindow;
using starsift::MatchWindow;
using starsift::WindowIndex;

namespace {

// Identifiers spread over every key range: tiny, around 0, around +-32 where the
// key changes form, large, where the window collapses, and the largest possible.
// clang-format off
const double CENTRES[] = {0.0,       1e-12,     -3e-6,        0.125,       -4.68168955240896, 31.99999,
                          32.0,      -32.0,     32.000004,    -31.999996,  14140.23176190624, -1e6,
                          137438953472.0 /* 2^37 */, 2e11, -5e12, 9.9e12, 1e9 + 0.5, -2.5e-5};
// clang-format on

// Every identifier a window accepts must pass the filter, whatever float the
// kernels make of it (within FLOAT_ID_ERROR), and be listed as a candidate of
// that window, in direct and in keyed form.
TEST(IdFilter, NeverRejectsAnIdentifierInsideItsWindow) {
    std::vector<MatchWindow> windows;
    for (double c : CENTRES)
        for (double d : {0.0, 0.7e-5, -0.7e-5, 1e-5, -1e-5, 3e-5}) windows.push_back(MakeMatchWindow(c + d));
    std::vector<int32_t> all;
    for (size_t s = 0; s < windows.size(); ++s) all.push_back(int32_t(s));

    for (bool keyed : {false, true}) {
        const WindowIndex index = BuildWindowIndex(windows, all, keyed);
        EXPECT_EQ(index.keyed.empty(), !keyed);
        const IdFilter filter = FilterOf(index);
        for (size_t s = 0; s < windows.size(); ++s) {
            const MatchWindow& w = windows[s];
            std::vector<double> inside = {w.low, std::nextafter(w.low, INFINITY), std::nextafter(w.high, -INFINITY),
                                          w.low + (w.high - w.low) / 2};
            if (w.collapsed) inside.push_back(w.high);
            for (double id : inside) {
                if (!InWindow(w, id)) continue;
                for (double error : {0.0, 2.99e-7, -2.99e-7})
                    EXPECT_TRUE(FilterAccepts(filter, float(id * (1 + error)))) << "window " << s << " id " << id;
                bool listed = false;
                ForEachCandidate(index, id, [&](int32_t star) { listed |= star == int32_t(s); });
                EXPECT_TRUE(listed) << "window " << s << " id " << id;
            }
        }
    }
}

// The keyed filter rejects identifiers far from every window: the point of it.
TEST(IdFilter, RejectsIdentifiersFarFromEveryWindow) {
    std::vector<MatchWindow> windows;
    std::vector<int32_t> all;
    for (int32_t s = 0; s < 200; ++s) {
        windows.push_back(MakeMatchWindow(1000.0 + s * 7.25));
        all.push_back(s);
    }
    const WindowIndex index = BuildWindowIndex(windows, all, true);
    const IdFilter filter = FilterOf(index);
    int32_t passed = 0;
    for (int32_t n = 0; n < 100000; ++n) passed += FilterAccepts(filter, float(1000.001 + n * 0.0137)) ? 1 : 0;
    EXPECT_LT(passed, 200);  // well under 1 in 500 by chance; a broken hash passes all
}

}  // namespace
