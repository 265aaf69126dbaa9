// A conservative pre-test for "this generated identifier may lie in one of these
// match windows", cheap enough to run on every sector. It accepts every identifier
// inside a window (both edges included) and some others, which the exact test
// (InWindow) then rejects.
//
// Up to DIRECT_WINDOWS_MAX windows are compared directly. Larger sets are keyed:
// an identifier's key is round(id * 8192) below magnitude 32 and the upper 32 bits
// of its float64 pattern from there on, so a window of width 2e-5 spans at most two
// keys in either range. A bitmap over hashed keys rejects almost every sector; the
// sorted key table lists the windows behind a key for the exact test.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "starsift/match_window.h"

constexpr int32_t DIRECT_WINDOWS_MAX = 4;
constexpr double KEY_SMALL_LIMIT = 32.0;        // |id| below: quantised key
constexpr double KEY_QUANTUM_SCALE = 8192.0;    // 2^13 keys per unit
constexpr double KEY_ROUNDING_BIAS = 6755399441055744.0;  // 1.5 * 2^52
constexpr uint32_t KEY_HASH_FACTOR = 0x9E3779B1u;

inline uint32_t IdKey(double id) {
    double v = id;
    uint64_t bits;
    if (__builtin_fabs(id) < KEY_SMALL_LIMIT) v = id * KEY_QUANTUM_SCALE + KEY_ROUNDING_BIAS;
    std::memcpy(&bits, &v, sizeof bits);
    return __builtin_fabs(id) < KEY_SMALL_LIMIT ? uint32_t(bits) : uint32_t(bits >> 32);
}

inline uint32_t KeyHash(uint32_t key, int32_t shift) { return (key * KEY_HASH_FACTOR) >> shift; }

// What the sector kernels read: plain pointers into a WindowIndex.
struct IdFilter {
    int32_t direct_count = 0;       // windows compared one by one
    const double* direct_low = nullptr;
    const double* direct_high = nullptr;
    const uint32_t* bitmap = nullptr;  // null: no keyed windows
    int32_t hash_shift = 32;           // 32 - log2(bitmap bits)
};

inline bool FilterAccepts(const IdFilter& f, double id) {
    for (int32_t w = 0; w < f.direct_count; ++w)
        if (f.direct_low[w] <= id && id <= f.direct_high[w]) return true;
    if (f.bitmap == nullptr) return false;
    const uint32_t h = KeyHash(IdKey(id), f.hash_shift);
    return (f.bitmap[h >> 5] >> (h & 31)) & 1u;
}

struct WindowIndex {
    std::vector<int32_t> direct_star;  // star number of each direct window
    std::vector<double> direct_low, direct_high;
    std::vector<uint32_t> bitmap;
    int32_t hash_shift = 32;
    std::vector<uint64_t> keyed;  // (key << 32 | star number), sorted
};

// Indexes the windows of the given stars (numbers into windows[]). With at most
// DIRECT_WINDOWS_MAX stars, or when keyed is false, every window is direct.
WindowIndex BuildWindowIndex(const std::vector<MatchWindow>& windows, const std::vector<int32_t>& stars,
                             bool keyed);

IdFilter FilterOf(const WindowIndex& index);

// Calls visit(star) for every star whose window may hold id (a superset of the
// windows that do).
template <typename Visit>
void ForEachCandidate(const WindowIndex& index, double id, Visit visit) {
    for (size_t w = 0; w < index.direct_star.size(); ++w)
        if (index.direct_low[w] <= id && id <= index.direct_high[w]) visit(index.direct_star[w]);
    if (index.keyed.empty()) return;
    const uint64_t key = IdKey(id);
    auto lo = index.keyed.begin(), hi = index.keyed.end();
    while (lo < hi) {  // lower bound of key << 32
        auto mid = lo + (hi - lo) / 2;
        if ((*mid >> 32) < key) lo = mid + 1; else hi = mid;
    }
    for (; lo != index.keyed.end() && (*lo >> 32) == key; ++lo) visit(int32_t(uint32_t(*lo)));
}
