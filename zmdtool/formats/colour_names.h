// The names zmdtool gives the model's colours in other formats: one material per
// colour byte c, named "colour_" and three digits ("colour_032"). Every writer
// names its materials with MaterialName and every reader takes a colour back with
// ColourNamed, so a model keeps its colour bytes through any round trip.
#pragma once
#include <cstdint>
#include <string>

namespace zmdtool {

// The material name of colour byte c.
std::string MaterialName(uint8_t c);

// The colour byte a material name gives back, -1 for any other name.
int16_t ColourNamed(const std::string& name);

}  // namespace zmdtool
