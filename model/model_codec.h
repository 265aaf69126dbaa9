// The model file's layout, in one place: a direct image of the used part of the
// model's arrays, 2 + 50 N bytes, little-endian, no header:
//   N (int16), vertexCount[N], coordX[4N], coordY[4N], coordZ[4N] (float32), colour[N].
// Reading: a negative count gives an empty model; a count above 1000 loads the first
// 1000 polygons, each block taken from the offset the file's own count puts it at; a
// short file loads the bytes it has and the announced count stands; bytes past
// 2 + 50 N are ignored. Corner counts are kept as they are, whatever their value.
// Every reader and writer of model bytes (the editor, zmdtool, the tests) goes
// through these functions; the offsets below are the only spelling of the layout.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace model {

// The largest model file: the largest count a file can announce. Readers never look
// past it.
constexpr size_t MAX_MODEL_FILE_BYTES = 2 + 50 * size_t(32767);

// Where each block of a file announcing `count` polygons starts, and its size.
struct ModelLayout {
    size_t vertexCountAt;
    size_t coordXAt;
    size_t coordYAt;
    size_t coordZAt;
    size_t colourAt;
    size_t fileBytes;  // 2 + 50 * count
};
ModelLayout LayoutFor(size_t count);

// The model in the file's layout, and the model read from such bytes.
std::vector<uint8_t> EncodeModel();
void DecodeModel(const uint8_t* bytes, size_t size);

// Whether bytes are exactly what EncodeModel would give now (no copy is made).
bool ModelEncodesAs(const std::vector<uint8_t>& bytes);

}  // namespace model
