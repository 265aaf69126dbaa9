/*
 * Converts palette entries to 0..1 colours and finds the entry nearest to a given colour by
 * scanning all 256 entries in the palette's own 6-bit units.
 */
#include "zmdtool/palette_match.h"

#include <cmath>

namespace {

double ToSixBitScale(double component) {
    if (!(component > 0.0)) return 0.0;  // also a NaN
    if (component > 1.0) return 63.0;
    return component * 63.0;
}

}  // namespace

DiffuseColour PaletteEntryColour(const uint8_t* palette, uint8_t index) {
    const uint8_t* entry = palette + 3 * index;
    return DiffuseColour{entry[0] / 63.0, entry[1] / 63.0, entry[2] / 63.0};
}

uint8_t NearestPaletteEntry(const uint8_t* palette, DiffuseColour colour, int16_t preferred) {
    const double target[3] = {ToSixBitScale(colour.red), ToSixBitScale(colour.green), ToSixBitScale(colour.blue)};
    double best = INFINITY;
    int bestIndex = 0;
    bool preferredIsBest = false;
    for (int index = 0; index < 256; ++index) {
        double distance = 0.0;
        for (int c = 0; c < 3; ++c) {
            const double d = palette[3 * index + c] - target[c];
            distance += d * d;
        }
        // Strictly less keeps the lowest index on a tie. A nearer entry also resets the flag, so a
        // preferred entry that only matched an earlier, larger distance does not win.
        if (distance < best) {
            best = distance;
            bestIndex = index;
            preferredIsBest = index == preferred;
        } else if (distance == best && index == preferred) {
            preferredIsBest = true;
        }
    }
    return static_cast<uint8_t>(preferredIsBest ? preferred : bestIndex);
}
