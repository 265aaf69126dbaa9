#include <gtest/gtest.h>

#include <cmath>

#include "display/palette.h"
#include "zmdtool/mesh/palette_match.h"

using display::LoadColourRamps;
using zmdtool::DiffuseColour;
using zmdtool::NearestPaletteEntry;
using zmdtool::PaletteEntryColour;

namespace {

TEST(PaletteMatch, ExactColoursGiveTheirOwnEntryAndInBetweenColoursTheNearest) {
    LoadColourRamps();
    struct Case {
        DiffuseColour colour;
        int16_t preferred;
        uint8_t entry;
    };
    const Case cases[] = {
        // Exact palette colours.
        {{0.0, 32 / 63.0, 0.0}, -1, 32},
        {{55 / 63.0, 0.0, 0.0}, -1, 119},
        {{1.0, 1.0, 0.0}, -1, 191},
        {{4 / 63.0, 9 / 63.0, 38 / 63.0}, -1, 230},
        {{8 / 63.0, 16 / 63.0, 1.0}, -1, 255},
        // Black is in the palette four times: the lowest entry, unless the name says otherwise.
        {{0.0, 0.0, 0.0}, -1, 0},
        {{0.0, 0.0, 0.0}, 64, 64},
        {{0.0, 0.0, 0.0}, 192, 192},
        // A preference that is not among the nearest changes nothing.
        {{0.0, 32 / 63.0, 0.0}, 33, 32},
        // In between: green 32.4 and 32.6 round to their nearest shade.
        {{0.0, 32.4 / 63.0, 0.0}, -1, 32},
        {{0.0, 32.6 / 63.0, 0.0}, -1, 33},
        // Nearness is perceptual (OKLab), not in red, green, blue: orange (63, 31.5, 0)
        // is nearer to yellow shade 47 in RGB, but looks most like the brightest red.
        {{1.0, 0.5, 0.0}, -1, 127},
        // Magenta (63, 0, 63) is nearer to the brightest blue in RGB, and to red in OKLab.
        {{1.0, 0.0, 1.0}, -1, 127},
        // A dim yellow (31.5, 31.5, 0.63) goes to yellow shade 31.
        {{0.5, 0.5, 0.01}, -1, 159},
        // Out-of-range and NaN components are clamped to 0..1 first.
        {{2.0, -1.0, NAN}, -1, 127},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NearestPaletteEntry(PaletteShadow, c.colour, c.preferred), c.entry)
            << c.colour.red << " " << c.colour.green << " " << c.colour.blue << " preferring " << c.preferred;
    }
}

TEST(PaletteMatch, EveryEntryComesBackFromItsOwnColourWithItsNameAsPreference) {
    LoadColourRamps();
    for (int entry = 0; entry < 256; ++entry) {
        const uint8_t e = static_cast<uint8_t>(entry);
        EXPECT_EQ(NearestPaletteEntry(PaletteShadow, PaletteEntryColour(PaletteShadow, e), entry), entry);
    }
}

}  // namespace
