#include "view3d/row_fill.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "display/display.h"
#include "view3d/polygon.h"

namespace view3d {

namespace {

// Stores the colour into row[from .. to]; nothing when to < from. Short spans are
// covered by two overlapping word stores instead of a call.
void Paint(uint8_t* row, int32_t from, int32_t to, uint8_t colour) {
    if (to < from) return;
    uint8_t* p = row + from;
    const size_t n = static_cast<size_t>(to - from + 1);
    if (n >= 16) {
        std::memset(p, colour, n);
    } else if (n >= 8) {
        const uint64_t word = 0x0101010101010101ull * colour;
        std::memcpy(p, &word, 8);
        std::memcpy(p + n - 8, &word, 8);
    } else if (n >= 4) {
        const uint32_t word = 0x01010101u * colour;
        std::memcpy(p, &word, 4);
        std::memcpy(p + n - 4, &word, 4);
    } else {
        p[0] = colour;
        p[n / 2] = colour;
        p[n - 1] = colour;
    }
}

// The fill looks at a row as a bit mask of its outline pixels, one bit per column
// of the scan window, built 16 pixels at a time. The scan window is at most
// 252 columns wide (35 .. 286); with one bit to spare past its end it fits in four
// words. Building reads whole 64-byte blocks from minX on, so up to 255 bytes past
// minX: the window's last row ends more than 2000 bytes before the end of the frame.
constexpr int MASK_WORDS = 4;
static_assert(64 * MASK_WORDS >= 286 - 35 + 2 + 1, "scan window and its spare bit fit the mask");
static_assert(190 * 320 + 285 + 64 * MASK_WORDS <= FRAME_BYTES, "mask reads stay in the frame");

// Bit k tells whether p[k] is an outline pixel, k = 0 .. 63.
inline uint64_t OutlineBits(const uint8_t* p) {
#if defined(__SSE2__)
    const __m128i outline = _mm_set1_epi8(static_cast<char>(OUTLINE_COLOUR));
    uint64_t bits = 0;
    for (int g = 0; g < 4; ++g) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * g));
        const uint32_t marks = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(pixels, outline)));
        bits |= static_cast<uint64_t>(marks) << (16 * g);
    }
    return bits;
#else
    uint64_t bits = 0;
    for (int k = 0; k < 64; ++k) bits |= static_cast<uint64_t>(p[k] == OUTLINE_COLOUR) << k;
    return bits;
#endif
}

inline uint64_t LowBits(int count) { return count <= 0 ? 0 : (count >= 64 ? ~0ull : (~0ull >> (64 - count))); }

struct RowMask {
    uint64_t bits[MASK_WORDS];
    int words;
};

// First set (or, with Clear, first clear) bit at or after `from`; 64 * words if none.
template <bool Clear>
int FindBit(const RowMask& mask, int from) {
    const int end = 64 * mask.words;
    if (from >= end) return end;
    int w = from >> 6;
    uint64_t bits = (Clear ? ~mask.bits[w] : mask.bits[w]) & (~0ull << (from & 63));
    while (bits == 0) {
        if (++w == mask.words) return end;
        bits = Clear ? ~mask.bits[w] : mask.bits[w];
    }
    return 64 * w + std::countr_zero(bits);
}

// The span of one row. With positions relative to minX and width = maxX - minX + 2
// (the scan window, whose last column is only read): a is the first outline pixel
// and b the first pixel after its run; the span runs from a to just before the end
// of the second run if there is one, else to just before b; a run that reaches the
// last column ends the span at maxX, position width - 2. Bits past the scan window
// are clear, so every run ends within the mask.
inline int SpanEnd(int stop, int width) { return stop - 1 < width - 2 ? stop - 1 : width - 2; }

// A row narrower than 64 columns, in registers: `marks` holds its outline bits,
// none at or past `width`, so bit 63 is always a gap and every run ends before it.
// Returns false when the row has no outline pixel.
inline bool NarrowSpan(uint64_t marks, int width, int& first, int& last) {
    if (marks == 0) return false;
    const uint64_t gaps = ~marks;
    first = std::countr_zero(marks);
    const int b = std::countr_zero(gaps & (~0ull << first));
    const uint64_t later = marks & (~0ull << b);
    // Without a second run d and e fall on bit 63 and b is taken instead.
    const int d = std::countr_zero(later | (1ull << 63));
    const int e = std::countr_zero(gaps & (~0ull << d));
    // Selected by masking rather than by a branch: whether a row has a second run
    // follows no pattern the processor could predict.
    const uint32_t second = 0u - static_cast<uint32_t>(later != 0);
    const int32_t stop =
        static_cast<int32_t>((static_cast<uint32_t>(e) & second) | (static_cast<uint32_t>(b) & ~second));
    const int32_t cap = width - 2, before = stop - 1;
    const uint32_t capped = 0u - static_cast<uint32_t>(before > cap);
    last = static_cast<int32_t>((static_cast<uint32_t>(cap) & capped) | (static_cast<uint32_t>(before) & ~capped));
    return true;
}

inline uint64_t NarrowBits(int width) { return ~0ull >> (64 - width); }  // 1 <= width <= 63

#if defined(__SSE2__)
// Byte k of beforeMarks is 0xFF for k < 64, of afterMarks for k >= 64: 16 bytes
// read from 64 - first + c (or 63 - last + c) mark the columns c .. c + 15 that lie
// before first (after last). first and last are 0 .. 61, c is at most 48.
struct ColumnMarks {
    alignas(16) uint8_t bytes[128];
    constexpr explicit ColumnMarks(bool before) : bytes{} {
        for (int k = 0; k < 128; ++k) bytes[k] = (k < 64) == before ? 0xFF : 0;
    }
};
constexpr ColumnMarks beforeMarks(true);
constexpr ColumnMarks afterMarks(false);

// A narrow row painted without branching on its span: the pixels of the scan
// window, in Chunks groups of 16 from minX (all rows of a polygon have the same
// number), are read once and written back with the span's pixels replaced by the
// colour and every other pixel as it was read. They lie in the frame (see above),
// and a row is done before the next one is read.
template <int Chunks>
void FillNarrowRow(uint8_t* scan, int width, uint8_t colour) {
    const __m128i outline = _mm_set1_epi8(static_cast<char>(OUTLINE_COLOUR));
    __m128i pixels[Chunks];
    uint64_t marks = 0;
    for (int g = 0; g < Chunks; ++g) {
        pixels[g] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scan + 16 * g));
        const uint32_t m = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(pixels[g], outline)));
        marks |= static_cast<uint64_t>(m) << (16 * g);
    }
    int first, last;
    if (!NarrowSpan(marks & NarrowBits(width), width, first, last) || last < first) return;
    const __m128i fill = _mm_set1_epi8(static_cast<char>(colour));
    for (int g = 0; g < Chunks; ++g) {
        // 0xFF for the columns before `first` and after `last`.
        const __m128i keep =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(beforeMarks.bytes + 64 - first + 16 * g)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(afterMarks.bytes + 63 - last + 16 * g)));
        const __m128i out = _mm_or_si128(_mm_and_si128(keep, pixels[g]), _mm_andnot_si128(keep, fill));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(scan + 16 * g), out);
    }
}

template <int Chunks>
void FillNarrowRows(uint8_t* frame, int32_t minY, int32_t maxY, int32_t minX, int width, uint8_t colour) {
    for (int32_t y = minY; y <= maxY; ++y) FillNarrowRow<Chunks>(frame + RowOffsets[y] + minX, width, colour);
}
#endif

// Fills one row between the first two runs of outline pixels in columns
// minX .. maxX + 1.
void FillRow(uint8_t* row, int32_t minX, int32_t maxX, uint8_t colour) {
    const int width = maxX - minX + 2;
    uint8_t* const scan = row + minX;
    if (width < 64) {
        int first, last;
        if (NarrowSpan(OutlineBits(scan) & NarrowBits(width), width, first, last))
            Paint(row, minX + first, minX + last, colour);
        return;
    }
    RowMask mask;
    mask.words = (width >> 6) + 1;
    for (int w = 0; w < mask.words; ++w) mask.bits[w] = OutlineBits(scan + 64 * w) & LowBits(width - 64 * w);
    const int a = FindBit<false>(mask, 0);
    if (a >= width) return;
    const int b = FindBit<true>(mask, a);
    const int d = FindBit<false>(mask, b);
    const int stop = d >= width ? b : FindBit<true>(mask, d);
    Paint(row, minX + a, minX + SpanEnd(stop, width), colour);
}

}  // namespace

void FillRows(int32_t minY, int32_t maxY, int32_t minX, int32_t maxX, uint8_t colour) {
    uint8_t* const frame = FrameBuffer;
#if defined(__SSE2__)
    const int width = maxX - minX + 2;
    switch ((width + 15) / 16) {
        case 1: return FillNarrowRows<1>(frame, minY, maxY, minX, width, colour);
        case 2: return FillNarrowRows<2>(frame, minY, maxY, minX, width, colour);
        case 3: return FillNarrowRows<3>(frame, minY, maxY, minX, width, colour);
        case 4:
            if (width < 64) return FillNarrowRows<4>(frame, minY, maxY, minX, width, colour);
            break;
        default: break;
    }
#endif
    for (int32_t y = minY; y <= maxY; ++y) FillRow(frame + RowOffsets[y], minX, maxX, colour);
}

void PaintRow(int32_t y, int32_t from, int32_t to, uint8_t colour) {
    Paint(FrameBuffer + RowOffsets[y], from, to, colour);
}

}  // namespace view3d
