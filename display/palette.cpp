#include "display/palette.h"

#include <cstring>

#include "display/platform.h"

using display::LoadColourRamps;
using display::OutDacData;
using display::OutDacWriteIndex;

namespace {
// min(63, v * factor / 63), the product and quotient as unsigned 16-bit numbers.
uint8_t Scale(uint8_t value, uint8_t factor) {
    const uint16_t product = static_cast<uint16_t>(value * factor);
    const uint16_t quotient = static_cast<uint16_t>(product / 63);
    return quotient > 63 ? 63 : static_cast<uint8_t>(quotient);
}
}  // namespace

const uint8_t GreyRamp[192] = {
#define G(k) k, k, k
    G(0),  G(1),  G(2),  G(3),  G(4),  G(5),  G(6),  G(7),  G(8),  G(9),  G(10), G(11), G(12), G(13), G(14), G(15),
    G(16), G(17), G(18), G(19), G(20), G(21), G(22), G(23), G(24), G(25), G(26), G(27), G(28), G(29), G(30), G(31),
    G(32), G(33), G(34), G(35), G(36), G(37), G(38), G(39), G(40), G(41), G(42), G(43), G(44), G(45), G(46), G(47),
    G(48), G(49), G(50), G(51), G(52), G(53), G(54), G(55), G(56), G(57), G(58), G(59), G(60), G(61), G(62), G(63),
#undef G
};

uint8_t PaletteShadow[768];

void SetPaletteRamp(const uint8_t* source, int16_t first, int16_t count, int16_t red, int16_t green, int16_t blue) {
    // The program only makes calls within the 256 entries; anything else would reach
    // past the shadow, so it does nothing.
    if (first < 0 || count < 1 || first + count > 256) return;

    std::memcpy(PaletteShadow + 3 * first, source, static_cast<size_t>(3 * count));
    const uint8_t factors[3] = {static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)};
    for (int entry = first; entry < first + count; ++entry) {
        for (int component = 0; component < 3; ++component) {
            uint8_t& v = PaletteShadow[3 * entry + component];
            v = Scale(v, factors[component]);
        }
    }

    // The DAC gets every entry from 0 up to the last one changed.
    OutDacWriteIndex(0);
    for (int i = 0; i < 3 * (first + count); ++i) OutDacData(PaletteShadow[i]);
}

namespace display {

void LoadColourRamps() {
    SetPaletteRamp(GreyRamp, 0, 64, 0, 63, 0);     // black to green
    SetPaletteRamp(GreyRamp, 64, 64, 63, 0, 0);    // black to red
    SetPaletteRamp(GreyRamp, 128, 64, 63, 63, 0);  // black to yellow
    SetPaletteRamp(GreyRamp, 192, 64, 8, 16, 63);  // black to blue
}

}  // namespace display
