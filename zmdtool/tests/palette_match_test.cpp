#include <gtest/gtest.h>

#include <cmath>

#include "display/palette.h"
#include "zmdtool/palette_match.h"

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
        // Orange (63, 31.5, 0): yellow shade 47 at 496.25 beats shade 48 at 497.25 and red 127 at 992.25.
        {{1.0, 0.5, 0.0}, -1, 175},
        // (31.5, 31.5, 0.63) is equally near yellow shades 31 and 32: the lower wins.
        {{0.5, 0.5, 0.01}, -1, 159},
        // Magenta (63, 0, 63): the brightest blue (8, 16, 63) at 3281 beats the brightest red at 3969.
        {{1.0, 0.0, 1.0}, -1, 255},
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
