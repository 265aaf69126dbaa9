/*
 * Copies the model's global arrays out to file bytes, back in from them, and compares the two in
 * place. EncodeModel and ModelEncodesAs size everything by PolygonsInStorage, while DecodeModel
 * goes by the count in the file and writes straight into the arrays. All three take their block
 * offsets from LayoutFor, so the block order and element sizes used in each must stay matched to
 * it.
 */
#include "model/model_codec.h"

#include <bit>
#include <cstring>

#include "model/model.h"

namespace model {

// The file is the arrays' own bytes; the host must store them as the file does.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(float) == 4);

// For 3 polygons the blocks start at 2, 5, 53, 101 and 149, and the file has 152 bytes.
ModelLayout LayoutFor(size_t count) {
    return ModelLayout{2, 2 + count, 2 + 17 * count, 2 + 33 * count, 2 + 49 * count, 2 + 50 * count};
}

namespace {

// Copies up to size bytes from offset of the file into destination, as far as the
// file reaches.
void ReadBlock(const uint8_t* bytes, size_t fileSize, size_t offset, void* destination, size_t size) {
    // This also keeps the unsigned subtraction below from wrapping; the destination keeps what it
    // held.
    if (offset >= fileSize) return;
    const size_t available = fileSize - offset;
    std::memcpy(destination, bytes + offset, size < available ? size : available);
}

}  // namespace

std::vector<uint8_t> EncodeModel() {
    const int n = PolygonsInStorage();
    const model::ModelLayout at = model::LayoutFor(size_t(n));
    std::vector<uint8_t> bytes(at.fileBytes);
    const int16_t count = static_cast<int16_t>(n);
    uint8_t* out = bytes.data();
    std::memcpy(out, &count, 2);
    std::memcpy(out + at.vertexCountAt, vertexCount, n);
    std::memcpy(out + at.coordXAt, coordX, 16 * size_t(n));
    std::memcpy(out + at.coordYAt, coordY, 16 * size_t(n));
    std::memcpy(out + at.coordZAt, coordZ, 16 * size_t(n));
    std::memcpy(out + at.colourAt, colour, n);
    return bytes;
}

void DecodeModel(const uint8_t* bytes, size_t size) {
    ReadBlock(bytes, size, 0, &polygonCount, 2);
    const int announced = polygonCount;
    if (announced < 0) {
        polygonCount = 0;
        return;
    }
    const int n = announced < MAX_POLYGONS ? announced : MAX_POLYGONS;
    polygonCount = static_cast<int16_t>(n);
    // The offsets need the announced count, not the clamped one: with 1200 announced, coordX
    // starts at 1202 although fewer polygons are loaded.
    const model::ModelLayout at = model::LayoutFor(static_cast<size_t>(announced));
    ReadBlock(bytes, size, at.vertexCountAt, vertexCount, n);
    ReadBlock(bytes, size, at.coordXAt, coordX, 16 * size_t(n));
    ReadBlock(bytes, size, at.coordYAt, coordY, 16 * size_t(n));
    ReadBlock(bytes, size, at.coordZAt, coordZ, 16 * size_t(n));
    ReadBlock(bytes, size, at.colourAt, colour, n);
}

bool ModelEncodesAs(const std::vector<uint8_t>& bytes) {
    const int n = PolygonsInStorage();
    const ModelLayout at = LayoutFor(size_t(n));
    // The size must match before the blocks are compared, or the comparisons could run past the
    // end; an empty vector fails here, as fileBytes is at least 2.
    if (bytes.size() != at.fileBytes) return false;
    const uint8_t* in = bytes.data();
    const int16_t count = static_cast<int16_t>(n);
    return std::memcmp(in, &count, 2) == 0 && std::memcmp(in + at.vertexCountAt, vertexCount, n) == 0 &&
           std::memcmp(in + at.coordXAt, coordX, 16 * size_t(n)) == 0 &&
           std::memcmp(in + at.coordYAt, coordY, 16 * size_t(n)) == 0 &&
           std::memcmp(in + at.coordZAt, coordZ, 16 * size_t(n)) == 0 && std::memcmp(in + at.colourAt, colour, n) == 0;
}

}  // namespace model
