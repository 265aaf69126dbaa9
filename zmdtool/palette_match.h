// Between the editor's 256-entry palette and the diffuse colours of material files:
// an entry's colour as 0..1 components, and the entry nearest to such a colour.
//
// A palette is 768 bytes, red, green, blue of entries 0..255, 6-bit values (0..63),
// as the display layer keeps it. Nearness is the squared distance in 6-bit units;
// components are clamped to 0..1 first (a NaN counts as 0).
#pragma once
#include <cstdint>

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
