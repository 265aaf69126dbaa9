// Byte builders for the three star-map file layouts (STARMAP.BIN records,
// STARMAP2.BIN slots, STARMAP.TXT lines), written out independently of the code
// under test, for the scanner's and the star-map tools' tests alike.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace star_map_bytes {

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

// A 24-byte name field: the name, zero bytes, and the kind letter at byte 21
// (unless the name itself reaches that far).
inline Bytes NameBytes(const std::string& name, char kind = 'S') {
    Bytes field(24, '\0');
    field.replace(0, name.size(), name);
    if (name.size() < 22) field[21] = kind;
    return field;
}

// A 32-byte star-map record.
inline Bytes Record(double star_id, const std::string& name, char kind = 'S') {
    return Le64(star_id) + NameBytes(name, kind);
}

// A whole STARMAP.BIN: data_end at the end of the records.
inline Bytes StarMap(const std::vector<Bytes>& records) {
    Bytes body;
    for (const Bytes& r : records) body += r;
    return Le32(int32_t(4 + body.size())) + body;
}

// A found star's 44-byte slot (status 0 unless given).
inline Bytes Slot(int32_t x, int32_t y, int32_t z, const std::string& name, int32_t status = 0) {
    return Le32(x) + Le32(y) + Le32(z) + Le32(status) + Bytes(4, '\0') + NameBytes(name);
}

inline Bytes ZeroSlot() { return Bytes(44, '\0'); }

}  // namespace star_map_bytes
