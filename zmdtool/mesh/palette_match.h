// Between the editor's 256-entry palette and the colours of model files: an
// entry's colour as 0..1 components, and the entry nearest to such a colour.
//
// A palette is 768 bytes, red, green, blue of entries 0..255, 6-bit values (0..63),
// as the display layer keeps it. Colours are display (sRGB-encoded) values; an
// entry's are its 6-bit values / 63. Nearness is measured in OKLab, a perceptual
// colour space, so that a colour goes to the entry that looks most like it, not to
// the one nearest in red, green and blue. Components are clamped to 0..1 first (a
// NaN counts as 0).
#pragma once
#include <cstdint>

namespace zmdtool {

struct DiffuseColour {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
};

// The colour of palette entry index, each component value / 63.
DiffuseColour PaletteEntryColour(const uint8_t* palette, uint8_t index);

// The palette entry nearest to colour. Several entries can be equally near (the
// palette holds black four times); then preferred wins when it is one of them
// (pass -1 for no preference), else the lowest index.
uint8_t NearestPaletteEntry(const uint8_t* palette, DiffuseColour colour, int16_t preferred);

// The same among the 64 entries of one ramp (entries 64 ramp .. 64 ramp + 63).
uint8_t NearestInRamp(const uint8_t* palette, DiffuseColour colour, int ramp);

// Between display values and linear light (the sRGB transfer curve).
double DisplayToLinear(double component);
double LinearToDisplay(double component);

}  // namespace zmdtool
