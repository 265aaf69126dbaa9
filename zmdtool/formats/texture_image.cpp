/*
 * Turns image bytes into RGBA pixels with stb_image and gathers colour from them over triangles.
 * DecodeTexture fills a Texture only on success, and SampleTriangle then reads it. Sums and counts
 * build up across calls, so the caller starts them at zero and divides to get a mean.
 */
#include "zmdtool/formats/texture_image.h"

#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "zmdtool/mesh/palette_match.h"

namespace zmdtool {

namespace {

// Samples per side of a triangle's barycentric grid.
constexpr int TEXTURE_GRID = 3;

}  // namespace

bool DecodeTexture(const uint8_t* bytes, size_t size, Texture& texture, std::string& reason) {
    int width = 0, height = 0, channels = 0;
    // stb_image takes the length as an int, so a larger size is refused before the cast.
    if (size > static_cast<size_t>(INT_MAX) ||
        !stbi_info_from_memory(bytes, static_cast<int>(size), &width, &height, &channels)) {
        reason = "not an image this tool decodes";
        return false;
    }
    // The product is taken in 64 bits, since two int sides can overflow an int.
    if (static_cast<int64_t>(width) * height > LARGEST_TEXTURE_PIXELS) {
        reason = "larger than " + std::to_string(LARGEST_TEXTURE_PIXELS) + " pixels";
        return false;
    }
    // The final 4 asks for RGBA whatever the file holds, which the pixel indexing in
    // SampleTriangle relies on.
    uint8_t* pixels = stbi_load_from_memory(bytes, static_cast<int>(size), &width, &height, &channels, 4);
    if (pixels == nullptr) {
        reason = stbi_failure_reason() != nullptr ? stbi_failure_reason() : "cannot be decoded";
        return false;
    }
    texture.width = width;
    texture.height = height;
    texture.rgba.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
    stbi_image_free(pixels);
    return true;
}

void SampleTriangle(const Texture& texture, const double uv[3][2], bool vDown, double sum[3], int& samples) {
    if (texture.width <= 0 || texture.height <= 0) return;
    // With TEXTURE_GRID 3 this visits 4 + 3 + 2 + 1 = 10 points, corners and edges included.
    for (int i = 0; i <= TEXTURE_GRID; ++i) {
        for (int j = 0; i + j <= TEXTURE_GRID; ++j) {
            const double wa = static_cast<double>(i) / TEXTURE_GRID, wb = static_cast<double>(j) / TEXTURE_GRID;
            const double wc = 1.0 - wa - wb;
            double u = wa * uv[0][0] + wb * uv[1][0] + wc * uv[2][0];
            double v = wa * uv[0][1] + wb * uv[1][1] + wc * uv[2][1];
            if (!std::isfinite(u) || !std::isfinite(v)) continue;
            u -= std::floor(u);  // the texture repeats
            v -= std::floor(v);
            // A tiny negative u can round to exactly 1.0 after the wrap, and 1.0 - v is 1.0 at v =
            // 0; the clamps keep both inside the last column or row.
            const int x = std::min(texture.width - 1, static_cast<int>(u * texture.width));
            const int y = std::min(texture.height - 1, static_cast<int>((vDown ? v : 1.0 - v) * texture.height));
            const uint8_t* pixel = &texture.rgba[(static_cast<size_t>(y) * texture.width + x) * 4];
            for (int channel = 0; channel < 3; ++channel) sum[channel] += DisplayToLinear(pixel[channel] / 255.0);
            ++samples;
        }
    }
}

}  // namespace zmdtool
