#include "display/host_png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "display/display.h"
#include "display/host_output_file.h"
#include "display/platform.h"

namespace {
void OnPngError(png_structp png, png_const_charp message) {
    auto* reason = static_cast<std::string*>(png_get_error_ptr(png));
    *reason = message;
    std::longjmp(png_jmpbuf(png), 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

// Everything that libpng may jump out of lives in this function; it owns nothing
// that needs a destructor.
bool WritePngRows(std::FILE* file, png_bytep* rows, int width, int height, std::string* reason) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, reason, OnPngError, OnPngWarning);
    if (!png) {
        *reason = "cannot start the PNG writer";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        if (reason->empty()) *reason = "cannot start the PNG writer";
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
}  // namespace

bool WriteRgbPng(const char* path, const uint8_t* rgb, int width, int height, std::string& reason) {
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] = const_cast<png_bytep>(rgb + size_t(y) * size_t(width) * 3);

    return WriteOutputFile(
        path, [&](std::FILE* file, std::string& why) { return WritePngRows(file, rows.data(), width, height, &why); },
        reason);
}

bool WriteScreenPng(const char* path, std::string& reason) {
    std::vector<uint8_t> rgb(size_t(FRAME_BYTES) * 3);
    ScreenToRgb(rgb.data());
    return WriteRgbPng(path, rgb.data(), SCREEN_WIDTH, SCREEN_HEIGHT, reason);
}
