// Byte builders for the three star-map files, written out independently of the
// code under test, and the report of such bytes.
#pragma once
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "starmap/map_report.h"
#include "testsupport/star_map_bytes.h"

namespace map_fixture {

using star_map_bytes::Bytes;

using star_map_bytes::Le32;
using star_map_bytes::Le64;
using star_map_bytes::NameBytes;
using star_map_bytes::Record;
using star_map_bytes::Slot;
using star_map_bytes::StarMap;
using star_map_bytes::ZeroSlot;

inline Bytes Line(const std::string& text) { return text + Bytes(60 - text.size(), ' ') + "\r\n"; }

inline starmap::FileBytes ToFile(const Bytes& b) { return starmap::FileBytes(b.begin(), b.end()); }

inline starmap::MapReport Report(const Bytes& map, std::optional<Bytes> slots, std::optional<Bytes> lines) {
    starmap::MapFiles files;
    files.map = ToFile(map);
    if (slots) files.slots = ToFile(*slots);
    if (lines) files.lines = ToFile(*lines);
    return starmap::ReadMapReport(files);
}

// Identifier of the star at this position, as the search computes it.
inline double Id(int32_t x, int32_t y, int32_t z) { return (x * 1e-5) * ((y * 1e-5) * (z * 1e-5)); }

}  // namespace map_fixture
