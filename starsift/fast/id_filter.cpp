#include "starsift/fast/id_filter.h"

#include <algorithm>
#include <limits>

#include <boost/sort/spreadsort/integer_sort.hpp>

namespace starsift {

namespace {

constexpr uint64_t KEYS_PER_WINDOW_MAX = 64;
// Bitmap bits per key, within BITMAP_WORD_BITS_MIN to BITMAP_WORD_BITS_MAX words
// (512 bytes to 1 MiB). With two bits per key in one word, 128 bits let about one
// sector in 1700 pass by chance (one bit per key in a bitmap eight times as large
// let one in 2300): W1's 2337 keys take 64 KiB, whose 16 pages cost little to set
// up, and the bitmap stays in the processor's nearest caches.
constexpr uint64_t BITMAP_BITS_PER_KEY = 128;
constexpr int32_t BITMAP_WORD_BITS_MIN = 7;
constexpr int32_t BITMAP_WORD_BITS_MAX = 18;

// Conversion rounds to nearest and may land above v; one step down then keeps the window from
// shrinking. Up mirrors this.
float Down(double v) {
    float f = float(v);
    if (double(f) > v) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
    return f;
}

float Up(double v) {
    float f = float(v);
    if (double(f) < v) f = std::nextafter(f, std::numeric_limits<float>::infinity());
    return f;
}

// Eight neighbouring floats share a key, as three low bits are dropped.
uint32_t BitsKey(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits >> KEY_DROPPED_BITS;
}

// Appends every key a float identifier in [low, high] can have; false when there
// are more than KEYS_PER_WINDOW_MAX (the window is then compared directly).
bool WindowKeys(float low, float high, std::vector<uint32_t>& keys) {
    uint64_t count = 0;
    const float a = std::max(low, -KEY_SMALL_LIMIT), b = std::min(high, KEY_SMALL_LIMIT);
    // An empty range until the window is found to reach below the limit, so the loops further down
    // add nothing for it.
    int64_t ka = 0, kb = -1;
    if (a <= b) {
        // Rounding is monotone, so the keys of the two ends enclose those of every value between.
        // A window from 1.0 to 1.0002 gives 8192 to 8194, three keys.
        ka = std::lrint(a * KEY_QUANTUM_SCALE);
        kb = std::lrint(b * KEY_QUANTUM_SCALE);
        count += uint64_t(kb - ka + 1);
    }
    uint64_t pa = 1, pb = 0, na = 1, nb = 0;
    if (high >= KEY_SMALL_LIMIT) {
        pa = BitsKey(std::max(low, KEY_SMALL_LIMIT));
        pb = BitsKey(high);
        count += pb - pa + 1;
    }
    if (low <= -KEY_SMALL_LIMIT) {  // negative floats: the pattern grows as the value falls
        na = BitsKey(std::min(high, -KEY_SMALL_LIMIT));
        nb = BitsKey(low);
        count += nb - na + 1;
    }
    // Tested before anything is appended, so a wide window costs no memory.
    if (count > KEYS_PER_WINDOW_MAX) return false;
    for (int64_t k = ka; k <= kb; ++k) keys.push_back(uint32_t(int32_t(k)));
    for (uint64_t k = pa; k <= pb; ++k) keys.push_back(uint32_t(k));
    for (uint64_t k = na; k <= nb; ++k) keys.push_back(uint32_t(k));
    return true;
}

}  // namespace

FloatWindow FloatWindowOf(const MatchWindow& w) {
    const double widen = std::max(std::fabs(w.low), std::fabs(w.high)) * FLOAT_ID_ERROR;
    return {Down(w.low - widen), Up(w.high + widen)};
}

WindowIndex BuildWindowIndex(const std::vector<MatchWindow>& windows, const std::vector<int32_t>& stars, bool keyed) {
    WindowIndex index;
    auto add_direct = [&](int32_t s, const FloatWindow& f) {
        index.direct_star.push_back(s);
        index.direct_low.push_back(f.low);
        index.direct_high.push_back(f.high);
    };
    if (!keyed || stars.size() <= size_t(DIRECT_WINDOWS_MAX)) {
        for (int32_t s : stars) add_direct(s, FloatWindowOf(windows[s]));
        return index;
    }
    std::vector<uint32_t> keys;
    for (int32_t s : stars) {
        const FloatWindow f = FloatWindowOf(windows[s]);
        keys.clear();
        if (!WindowKeys(f.low, f.high, keys)) {
            add_direct(s, f);
            continue;
        }
        for (uint32_t k : keys) index.keyed.push_back(uint64_t(k) << 32 | uint32_t(s));
    }
    // A radix sort of the 64-bit entries (Boost's spreadsort): W1's 2337 take half
    // the time std::sort takes.
    boost::sort::spreadsort::integer_sort(index.keyed.begin(), index.keyed.end());
    index.keyed.erase(std::unique(index.keyed.begin(), index.keyed.end()), index.keyed.end());
    if (index.keyed.empty()) return index;
    int32_t word_bits = BITMAP_WORD_BITS_MIN;
    while (word_bits < BITMAP_WORD_BITS_MAX && (uint64_t(32) << word_bits) < index.keyed.size() * BITMAP_BITS_PER_KEY)
        ++word_bits;
    index.word_shift = 32 - word_bits;
    index.bitmap.assign(size_t(1) << word_bits, 0u);
    for (uint64_t e : index.keyed) {
        const uint32_t h = KeyHash(uint32_t(e >> 32));
        index.bitmap[KeyWord(h, index.word_shift)] |= KeyBits(h, index.word_shift);
    }
    return index;
}

IdFilter FilterOf(const WindowIndex& index) {
    IdFilter f;
    f.direct_count = int32_t(index.direct_star.size());
    f.direct_low = index.direct_low.data();
    f.direct_high = index.direct_high.data();
    f.bitmap = index.bitmap.empty() ? nullptr : index.bitmap.data();
    f.word_shift = index.word_shift;
    return f;
}

// The result refers to either all or few, so both must live as long as it is used.
const WindowIndex& IndexForStars(const WindowIndex& all, size_t all_count, const std::vector<MatchWindow>& windows,
                                 const std::vector<int32_t>& stars, WindowIndex& few) {
    if (stars.size() > size_t(DIRECT_WINDOWS_MAX) || stars.size() >= all_count) return all;
    few = BuildWindowIndex(windows, stars, false);
    return few;
}

}  // namespace starsift
