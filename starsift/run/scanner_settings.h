// The run's settings from its positional arguments: the scan box (centre and
// ranges) and the name filter, and the filter test on a star's name field.
// Numbers read as atol reads them on a 32-bit long; argument 2 is negated; ranges
// keep their low 16 bits as a signed number and are raised to at least 10.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "starsift/search/sector_search.h"
#include "starsift/files/star_map_files.h"

namespace starsift {

constexpr double DEFAULT_X_ORIGIN = 3797120.0;
constexpr double DEFAULT_Y_ORIGIN = -4352112.0;  // already in the search's Y sense
constexpr double DEFAULT_Z_ORIGIN = -925018.0;
constexpr int16_t DEFAULT_RANGE = 100;
constexpr int16_t MIN_RANGE = 10;

struct RunSettings {
    ScanBox box{DEFAULT_X_ORIGIN, DEFAULT_Y_ORIGIN, DEFAULT_Z_ORIGIN, DEFAULT_RANGE, DEFAULT_RANGE, DEFAULT_RANGE};
    std::string filter;  // arguments 7.. joined by single blanks; empty: no filter
};

// Leading white space, one optional sign, decimal digits up to the first other
// character; no digits reads 0; the value wraps modulo 2^32.
int32_t ReadLong(std::string_view text);

// The range an argument gives: its low 16 bits as int16, raised to MIN_RANGE.
int16_t ReadRange(std::string_view text);

// Settings from the positional arguments (the program name not included).
RunSettings ReadSettings(const std::vector<std::string>& args);

// The first filter.size() bytes of the name equal the filter, both with a..z made
// upper case. A filter longer than the name text never matches.
bool NamePassesFilter(const NameField& name_field, const std::string& filter);

}  // namespace starsift
