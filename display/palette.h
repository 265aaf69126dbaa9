// The 256-entry palette: four ramps of 64 shades (green, red, yellow, blue), built
// at start-up by scaling one grey ramp, and the DAC the host shows it through.
#pragma once
#include <cstdint>

extern const uint8_t GreyRamp[192];  // triple k is (k, k, k), k = 0..63
extern uint8_t PaletteShadow[768];   // red, green, blue of entries 0..255, 6-bit values

// Copies count RGB triples from source into PaletteShadow at entry first, scales
// each component by factor / 63 (saturating at 63), then sends entries
// 0 .. first + count - 1 to the DAC.
void SetPaletteRamp(const uint8_t* source, int16_t first, int16_t count, int16_t red, int16_t green, int16_t blue);

namespace display {

// The editor's start-up palette: the four SetPaletteRamp calls from GreyRamp that
// give green 0..63, red 64..127, yellow 128..191 and blue 192..255.
void LoadColourRamps();

}  // namespace display
