// icon_crop IN.png OUT.png SIZE: makes a square desktop icon of SIZE x SIZE pixels from
// a render of a model. The colour of the top-left pixel counts as the background; the
// square around everything else is scaled to SIZE by averaging (box filter), with the
// background turned transparent, so the model fills the icon whatever the render's
// framing. Used by the install step to draw the editor's icon from the sample model.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
bool ReadRgb(const char* path, std::vector<uint8_t>& rgb, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) return false;
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: icon_crop IN.png OUT.png SIZE\n");
        return 2;
    }
    const int size = std::atoi(argv[3]);
    if (size < 1 || size > 1024) {
        std::fprintf(stderr, "icon_crop: SIZE must be 1 to 1024\n");
        return 2;
    }
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    if (!ReadRgb(argv[1], rgb, width, height) || width < 1 || height < 1) {
        std::fprintf(stderr, "icon_crop: cannot read %s\n", argv[1]);
        return 1;
    }
    auto isBackground = [&](int x, int y) {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return p[0] == rgb[0] && p[1] == rgb[1] && p[2] == rgb[2];
    };
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (!isBackground(x, y)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (right < 0) {
        std::fprintf(stderr, "icon_crop: %s shows nothing but background\n", argv[1]);
        return 1;
    }
    // The square around the content, one pixel of margin on the longer side.
    const int side = std::max(right - left + 1, bottom - top + 1) + 2;
    const double originX = (left + right + 1) / 2.0 - side / 2.0;
    const double originY = (top + bottom + 1) / 2.0 - side / 2.0;

    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4, 0);
    for (int oy = 0; oy < size; ++oy) {
        for (int ox = 0; ox < size; ++ox) {
            // Average the source pixels this icon pixel covers (at least one).
            const int x0 = static_cast<int>(originX + static_cast<double>(ox) * side / size);
            const int x1 = std::max(x0 + 1, static_cast<int>(originX + static_cast<double>(ox + 1) * side / size));
            const int y0 = static_cast<int>(originY + static_cast<double>(oy) * side / size);
            const int y1 = std::max(y0 + 1, static_cast<int>(originY + static_cast<double>(oy + 1) * side / size));
            uint32_t sum[3] = {0, 0, 0}, covered = 0, total = 0;
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    ++total;
                    if (x < 0 || y < 0 || x >= width || y >= height || isBackground(x, y)) continue;
                    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
                    sum[0] += p[0], sum[1] += p[1], sum[2] += p[2];
                    ++covered;
                }
            }
            uint8_t* out = &rgba[(static_cast<size_t>(oy) * size + ox) * 4];
            if (covered == 0) continue;
            for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(sum[c] / covered);
            out[3] = static_cast<uint8_t>(255 * covered / total);
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, argv[2], 0, rgba.data(), 0, nullptr)) {
        std::fprintf(stderr, "icon_crop: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
