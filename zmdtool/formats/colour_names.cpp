/*
 * Turns colour bytes into material names and back, comparing with all 256 spellings: "colour_032"
 * gives 32, but "colour_32" gives -1.
 */
#include "zmdtool/formats/colour_names.h"

#include <cstdio>

namespace zmdtool {

std::string MaterialName(uint8_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "colour_%03u", static_cast<unsigned>(c));
    return text;
}

int16_t ColourNamed(const std::string& name) {
    for (int c = 0; c < 256; ++c) {
        if (name == MaterialName(static_cast<uint8_t>(c))) return static_cast<int16_t>(c);
    }
    return -1;
}

}  // namespace zmdtool
