/*
 * Builds a quick test for which stars an identifier might match. BuildWindowIndex gives each
 * star's window either a direct entry, compared by its bounds, or a set of 32-bit keys; the sorted
 * keys lead back to the stars, and a bitmap of their hashes rules out most other values early.
 * FilterOf then presents the index as plain pointers for the search.
 */
#include "starsift/id_filter.h"

#include <algorithm>

namespace {

constexpr uint64_t KEYS_PER_WINDOW_MAX = 64;

uint32_t HighBits(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return uint32_t(bits >> 32);
}

int32_t QuantisedKey(double v) {
    const double t = v * KEY_QUANTUM_SCALE + KEY_ROUNDING_BIAS;
    uint64_t bits;
    std::memcpy(&bits, &t, sizeof bits);
    return int32_t(uint32_t(bits));
}

// Appends every key an identifier in [low, high] can have; false when there are
// more than KEYS_PER_WINDOW_MAX (the window is then compared directly).
bool WindowKeys(double low, double high, std::vector<uint32_t>& keys) {
    uint64_t count = 0;
    const double a = std::max(low, -KEY_SMALL_LIMIT), b = std::min(high, KEY_SMALL_LIMIT);
    // This range and the two below start out empty, last before first, so a part the window does
    // not reach adds no keys.
    int64_t ka = 0, kb = -1;
    if (a <= b) {
        ka = QuantisedKey(a);
        kb = QuantisedKey(b);
        count += uint64_t(kb - ka + 1);
    }
    uint32_t pa = 1, pb = 0, na = 1, nb = 0;
    if (high >= KEY_SMALL_LIMIT) {
        pa = HighBits(std::max(low, KEY_SMALL_LIMIT));
        pb = HighBits(high);
        count += uint64_t(pb) - pa + 1;
    }
    if (low <= -KEY_SMALL_LIMIT) {
        // Below zero the high bits grow as the value falls, so the range runs from the window's
        // upper end to its lower one.
        na = HighBits(std::min(high, -KEY_SMALL_LIMIT));
        nb = HighBits(low);
        count += uint64_t(nb) - na + 1;
    }
    // Checked before anything is appended, so a refused window leaves keys untouched and costs no
    // long loop.
    if (count > KEYS_PER_WINDOW_MAX) return false;
    for (int64_t k = ka; k <= kb; ++k) keys.push_back(uint32_t(int32_t(k)));
    // The counter is 64 bits wide because a 32-bit one would wrap and never end if the last key
    // were the largest.
    for (uint64_t k = pa; k <= pb; ++k) keys.push_back(uint32_t(k));
    for (uint64_t k = na; k <= nb; ++k) keys.push_back(uint32_t(k));
    return true;
}

}  // namespace

WindowIndex BuildWindowIndex(const std::vector<MatchWindow>& windows, const std::vector<int32_t>& stars,
                             bool keyed) {
    WindowIndex index;
    auto add_direct = [&](int32_t s) {
        index.direct_star.push_back(s);
        index.direct_low.push_back(windows[s].low);
        index.direct_high.push_back(windows[s].high);
    };
    if (!keyed || stars.size() <= size_t(DIRECT_WINDOWS_MAX)) {
        for (int32_t s : stars) add_direct(s);
        return index;
    }
    std::vector<uint32_t> keys;
    for (int32_t s : stars) {
        keys.clear();
        if (!WindowKeys(windows[s].low, windows[s].high, keys)) {
            add_direct(s);
            continue;
        }
        // The key sits in the upper half, so sorting puts all stars of one key side by side, in
        // order of star number.
        for (uint32_t k : keys) index.keyed.push_back(uint64_t(k) << 32 | uint32_t(s));
    }
    std::sort(index.keyed.begin(), index.keyed.end());
    // A star can get the same key from two of its ranges; one entry is enough.
    index.keyed.erase(std::unique(index.keyed.begin(), index.keyed.end()), index.keyed.end());
    if (index.keyed.empty()) return index;
    // About 1024 bitmap bits per key: one sector in a thousand passes by chance.
    int32_t bits = 12;
    while (bits < 23 && (uint64_t(1) << bits) < index.keyed.size() * 1024) ++bits;
    index.hash_shift = 32 - bits;
    index.bitmap.assign(size_t(1) << (bits - 5), 0u);
    for (uint64_t e : index.keyed) {
        const uint32_t h = KeyHash(uint32_t(e >> 32), index.hash_shift);
        index.bitmap[h >> 5] |= 1u << (h & 31);
    }
    return index;
}

// The filter borrows the index's arrays, so the index must outlive it and stay unchanged. A null
// bitmap means that no star is keyed.
IdFilter FilterOf(const WindowIndex& index) {
    IdFilter f;
    f.direct_count = int32_t(index.direct_star.size());
    f.direct_low = index.direct_low.data();
    f.direct_high = index.direct_high.data();
    f.bitmap = index.bitmap.empty() ? nullptr : index.bitmap.data();
    f.hash_shift = index.hash_shift;
    return f;
}
