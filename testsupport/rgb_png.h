// Whole RGB pictures in tests: a PNG read into 8-bit red, green, blue triples row
// by row, and such triples written back as a PNG for a person to look at.
#pragma once
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace rgb_png {

struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;
    bool operator==(const Picture&) const = default;
};

// False when the file is missing or no PNG.
inline bool Read(const std::string& path, Picture& picture) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    png.format = PNG_FORMAT_RGB;
    picture.width = png.width;
    picture.height = png.height;
    picture.rgb.assign(PNG_IMAGE_SIZE(png), 0);
    const bool read = png_image_finish_read(&png, nullptr, picture.rgb.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return read;
}

inline bool Write(const std::string& path, const Picture& picture) {
    if (picture.rgb.size() != size_t(picture.width) * picture.height * 3) return false;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = picture.width;
    png.height = picture.height;
    png.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&png, path.c_str(), 0, picture.rgb.data(), 0, nullptr) != 0;
}

// The number of pixels in which two pictures of the same size differ.
inline size_t DifferingPixels(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) return size_t(-1);
    size_t count = 0;
    for (size_t i = 0; i + 2 < a.rgb.size(); i += 3)
        if (a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2]) ++count;
    return count;
}

}  // namespace rgb_png
