// Synthetic star maps for tests, benchmarks and trying the scanner out. Every
// star record carries the real identifier of a generated star (PlaceStar of a
// sector): stars of sectors inside a scan box, stars of sectors outside it, and
// records that are no stars, in shuffled file order. When the box has at most
// CHECKED_BOX_SECTORS sectors, every star of the box is enumerated first, so that
// an inside star is the only star of the box whose identifier is within 2e-5 of
// its own (a search of the box finds it exactly there), and an outside star's
// identifier is within 2e-5 of none (a search of the box finds nothing).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "starsift/search/sector_search.h"

constexpr uint64_t CHECKED_BOX_SECTORS = 4000000;

struct SynthOptions {
    ScanBox box;            // in the search's Y sense
    int32_t inside = 100;   // stars from sectors of the box
    int32_t outside = 100;  // stars from sectors beyond the box
    int32_t others = 20;    // records that are no stars
    uint32_t seed = 1;
};

struct SynthStar {
    std::string name;  // at most 20 characters
    double star_id = 0.0;
    bool inside = false;
    int32_t sector_x = 0, sector_y = 0, sector_z = 0;
    starsift::StarPosition position;
};

struct SynthMap {
    std::vector<uint8_t> bytes;    // the whole STARMAP.BIN
    std::vector<SynthStar> stars;  // the star records in file order
};

// The same options and seed always give the same map. Fewer stars than asked
// come out only when the box has too few sectors to choose from.
SynthMap MakeSyntheticStarMap(const SynthOptions& options);
