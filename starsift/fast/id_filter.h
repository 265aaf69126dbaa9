// A conservative pre-test for "this sector's identifier may lie in one of these
// match windows", cheap enough to run on every sector. The kernels form the
// identifier in float32 (8 lanes per vector): px * 1e-15 rounded to float times
// (float(py) * float(pz)), within a relative FLOAT_ID_ERROR of the float64
// identifier. Each window is therefore widened by that error and rounded outwards
// to float; the pre-test accepts every sector whose identifier is in a window and
// a few others, which the exact test (PlaceStar, StarIdentifier, InWindow) rejects.
//
// Up to DIRECT_WINDOWS_MAX windows are compared directly. Larger sets are keyed:
// the key of a float identifier is round(id * 8192) below magnitude 32 and its
// float bits without the lowest three from there on, so a widened window spans at
// most a few keys. A bitmap over hashed keys rejects almost every sector: each key
// sets two bits of one 32-bit word, and a sector passes when both bits of its
// key's word are set. The sorted key table lists the windows behind a key for the
// exact test.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "starsift/search/match_window.h"

namespace starsift {

constexpr int32_t DIRECT_WINDOWS_MAX = 4;
// Five float roundings (px * 1e-15, py, pz and two products) stay within
// 5 * 2^-24 < 3e-7 of the exact product; the float64 identifier within 1e-15.
constexpr double FLOAT_ID_ERROR = 4e-7;
constexpr float KEY_SMALL_LIMIT = 32.0f;      // |id| below: quantised key
constexpr float KEY_QUANTUM_SCALE = 8192.0f;  // 2^13 keys per unit
constexpr int32_t KEY_DROPPED_BITS = 3;       // of the float pattern, above the limit
constexpr uint32_t KEY_HASH_FACTOR = 0x9E3779B1u;

// px * 1e-15 as the kernels use it.
inline float ScaledPx(int32_t px) { return float(double(px) * 1e-15); }

// The kernels' float identifier of a star.
inline float FloatIdentifier(float px_scaled, int32_t py, int32_t pz) {
    const float q = float(py) * float(pz);
    return px_scaled * q;
}

inline uint32_t FloatIdKey(float id) {
    if (std::fabs(id) < KEY_SMALL_LIMIT) return uint32_t(int32_t(std::lrint(id * KEY_QUANTUM_SCALE)));
    uint32_t bits;
    std::memcpy(&bits, &id, sizeof bits);
    return bits >> KEY_DROPPED_BITS;
}

inline uint32_t KeyHash(uint32_t key) { return key * KEY_HASH_FACTOR; }

// The bitmap word of a hash (its top bits) and the two bits a key sets in it
// (the same bit twice for some keys): the five bits of the hash below the word
// number, and the five below those. word_shift is at least 14 (at most 2^18 words).
inline uint32_t KeyWord(uint32_t hash, int32_t word_shift) { return hash >> word_shift; }
inline uint32_t KeyBits(uint32_t hash, int32_t word_shift) {
    return (1u << ((hash >> (word_shift - 5)) & 31u)) | (1u << ((hash >> (word_shift - 10)) & 31u));
}

// The float window that holds every kernel identifier of a sector in w.
struct FloatWindow {
    float low = 0.0f, high = 0.0f;
};
FloatWindow FloatWindowOf(const MatchWindow& w);

// What the sector kernels read: plain pointers into a WindowIndex.
struct IdFilter {
    int32_t direct_count = 0;  // windows compared one by one
    const float* direct_low = nullptr;
    const float* direct_high = nullptr;
    const uint32_t* bitmap = nullptr;  // null: no keyed windows
    int32_t word_shift = 32;           // 32 - log2(bitmap words)
};

inline bool FilterAccepts(const IdFilter& f, float id) {
    for (int32_t w = 0; w < f.direct_count; ++w)
        if (f.direct_low[w] <= id && id <= f.direct_high[w]) return true;
    if (f.bitmap == nullptr) return false;
    const uint32_t h = KeyHash(FloatIdKey(id));
    const uint32_t bits = KeyBits(h, f.word_shift);
    return (f.bitmap[KeyWord(h, f.word_shift)] & bits) == bits;
}

struct WindowIndex {
    std::vector<int32_t> direct_star;  // star number of each direct window
    std::vector<float> direct_low, direct_high;
    std::vector<uint32_t> bitmap;
    int32_t word_shift = 32;
    std::vector<uint64_t> keyed;  // (key << 32 | star number), sorted
};

// Indexes the windows of the given stars (numbers into windows[]). With at most
// DIRECT_WINDOWS_MAX stars, or when keyed is false, every window is direct.
WindowIndex BuildWindowIndex(const std::vector<MatchWindow>& windows, const std::vector<int32_t>& stars, bool keyed);

IdFilter FilterOf(const WindowIndex& index);

// The index a part of a pass uses for the stars still to be searched there: when
// only a few of all are left, their windows compared directly (built into few);
// otherwise `all`, the index of every star of the pass.
const WindowIndex& IndexForStars(const WindowIndex& all, size_t all_count, const std::vector<MatchWindow>& windows,
                                 const std::vector<int32_t>& stars, WindowIndex& few);

// Calls visit(star) for every star whose window may hold the float64 identifier
// id (a superset of the windows that do).
template <typename Visit>
void ForEachCandidate(const WindowIndex& index, double id, Visit visit) {
    const float f = float(id);  // within 2^-24 of id: inside every widened window that holds id
    for (size_t w = 0; w < index.direct_star.size(); ++w)
        if (index.direct_low[w] <= f && f <= index.direct_high[w]) visit(index.direct_star[w]);
    if (index.keyed.empty()) return;
    const uint64_t key = FloatIdKey(f);
    auto lo = index.keyed.begin(), hi = index.keyed.end();
    while (lo < hi) {  // lower bound of key << 32
        auto mid = lo + (hi - lo) / 2;
        if ((*mid >> 32) < key) lo = mid + 1;
        else hi = mid;
    }
    for (; lo != index.keyed.end() && (*lo >> 32) == key; ++lo) visit(int32_t(uint32_t(*lo)));
}

}  // namespace starsift
