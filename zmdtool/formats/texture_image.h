// Textures of model files for colouring faces: an image decoded (PNG, JPEG and the
// other formats stb_image reads, at most LARGEST_TEXTURE_PIXELS), and its colour
// sampled over a triangle of texture coordinates.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zmdtool {

// The largest texture decoded for sampling, in pixels.
constexpr int64_t LARGEST_TEXTURE_PIXELS = int64_t(8192) * 8192;

// A decoded texture, 4 bytes a pixel (red, green, blue, alpha), rows from the top.
struct Texture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// False with a message for bytes that are no image stb_image decodes, or one
// larger than LARGEST_TEXTURE_PIXELS (refused before it is decoded).
bool DecodeTexture(const uint8_t* bytes, size_t size, Texture& texture, std::string& reason);

// Adds the texture's colour in linear light at a grid of points over the triangle
// uv (three pairs u, v; the texture repeats) to sum, and their number to samples.
// vDown: v runs down from the top row (glTF), else up from the bottom row.
void SampleTriangle(const Texture& texture, const double uv[3][2], bool vDown, double sum[3], int& samples);

}  // namespace zmdtool
