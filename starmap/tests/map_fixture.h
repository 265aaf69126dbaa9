// Byte builders for the three star-map files, written out independently of the
// code under test, and the report of such bytes.
#pragma once
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "starmap/map_report.h"

namespace map_fixture {

using Bytes = std::string;

inline Bytes Le32(int32_t value) {
    Bytes b(4, '\0');
    for (int i = 0; i < 4; ++i) b[size_t(i)] = char(uint32_t(value) >> (8 * i));
    return b;
}

inline Bytes Le64(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    Bytes b(8, '\0');
    for (int i = 0; i < 8; ++i) b[size_t(i)] = char(bits >> (8 * i));
    return b;
}

// A 24-byte name field with the kind letter at byte 21.
inline Bytes NameBytes(const std::string& name, char kind = 'S') {
    Bytes field(24, '\0');
    field.replace(0, name.size(), name);
    if (name.size() < 22) field[21] = kind;
    return field;
}

inline Bytes Record(double star_id, const std::string& name, char kind = 'S') {
    return Le64(star_id) + NameBytes(name, kind);
}

inline Bytes StarMap(const std::vector<Bytes>& records) {
    Bytes body;
    for (const Bytes& r : records) body += r;
    return Le32(int32_t(4 + body.size())) + body;
}

inline Bytes Slot(int32_t x, int32_t y, int32_t z, const std::string& name, int32_t status = 0) {
    return Le32(x) + Le32(y) + Le32(z) + Le32(status) + Bytes(4, '\0') + NameBytes(name);
}

inline Bytes ZeroSlot() { return Bytes(44, '\0'); }

inline Bytes Line(const std::string& text) { return text + Bytes(60 - text.size(), ' ') + "\r\n"; }

inline FileBytes ToFile(const Bytes& b) { return FileBytes(b.begin(), b.end()); }

inline MapReport Report(const Bytes& map, std::optional<Bytes> slots, std::optional<Bytes> lines) {
    MapFiles files;
    files.map = ToFile(map);
    if (slots) files.slots = ToFile(*slots);
    if (lines) files.lines = ToFile(*lines);
    return ReadMapReport(files);
}

// Identifier of the star at this position, as the search computes it.
inline double Id(int32_t x, int32_t y, int32_t z) { return (x * 1e-5) * ((y * 1e-5) * (z * 1e-5)); }

}  // namespace map_fixture
