/*
 * Finds the palette entry that looks most like a colour by turning both into OKLab and taking the
 * least squared distance. Both public searches run the same loop, over all 256 entries or over one
 * ramp of 64. That loop reads a table of converted entries that persists between calls and is
 * rebuilt when the palette's bytes change.
 */
#include "zmdtool/mesh/palette_match.h"

#include <cmath>
#include <cstring>

namespace zmdtool {

namespace {

double Clamped(double component) {
    if (!(component > 0.0)) return 0.0;  // also a NaN
    return component > 1.0 ? 1.0 : component;
}

struct Lab {
    double l, a, b;
};

// OKLab of a display colour (Björn Ottosson's matrices for linear sRGB).
Lab ToOklab(DiffuseColour colour) {
    // Clamping comes first because a NaN would make every distance NaN, no comparison would hold
    // and the search would return its first index.
    const double r = DisplayToLinear(Clamped(colour.red));
    const double g = DisplayToLinear(Clamped(colour.green));
    const double b = DisplayToLinear(Clamped(colour.blue));
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return Lab{0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
               1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
               0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

// The OKLab values of the last palette asked about, kept with a copy of its bytes.
const Lab* PaletteLab(const uint8_t* palette) {
    static uint8_t bytes[768];
    static Lab lab[256];
    static bool filled = false;
    // Comparing contents, not the pointer, notices a palette edited in place. Without filled, an
    // all-zero palette would match the zeroed static bytes before any entry was converted.
    if (!filled || std::memcmp(bytes, palette, sizeof bytes) != 0) {
        std::memcpy(bytes, palette, sizeof bytes);
        for (int i = 0; i < 256; ++i) lab[i] = ToOklab(PaletteEntryColour(palette, static_cast<uint8_t>(i)));
        filled = true;
    }
    return lab;
}

uint8_t NearestAmong(const uint8_t* palette, DiffuseColour colour, int first, int count, int16_t preferred) {
    const Lab target = ToOklab(colour);
    const Lab* lab = PaletteLab(palette);
    double best = INFINITY;
    int bestIndex = first;
    bool preferredIsBest = false;
    for (int index = first; index < first + count; ++index) {
        const Lab& entry = lab[index];
        const double dl = entry.l - target.l, da = entry.a - target.a, db = entry.b - target.b;
        const double distance = dl * dl + da * da + db * db;
        if (distance < best) {
            best = distance;
            bestIndex = index;
            preferredIsBest = index == preferred;
        } else if (distance == best && index == preferred) {
            // Equal bytes convert to equal values, so exact equality finds duplicates. If entries
            // 0 and 64 are both the nearest and 64 is preferred, 0 sets best and 64 then wins
            // here.
            preferredIsBest = true;
        }
    }
    return static_cast<uint8_t>(preferredIsBest ? preferred : bestIndex);
}

}  // namespace

double DisplayToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double LinearToDisplay(double c) {
    c = Clamped(c);
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

DiffuseColour PaletteEntryColour(const uint8_t* palette, uint8_t index) {
    // The index is promoted to int, so entry 255 starts at byte 765 without wrapping.
    const uint8_t* entry = palette + 3 * index;
    return DiffuseColour{entry[0] / 63.0, entry[1] / 63.0, entry[2] / 63.0};
}

uint8_t NearestPaletteEntry(const uint8_t* palette, DiffuseColour colour, int16_t preferred) {
    return NearestAmong(palette, colour, 0, 256, preferred);
}

uint8_t NearestInRamp(const uint8_t* palette, DiffuseColour colour, int ramp) {
    // The mask keeps the range inside the palette: ramp 5 searches entries 64 to 127, as ramp 1
    // does.
    return NearestAmong(palette, colour, 64 * (ramp & 3), 64, -1);
}

}  // namespace zmdtool
