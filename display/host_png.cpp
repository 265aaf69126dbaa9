/*
 * Turns 8-bit RGB pixels into a PNG held in memory, then hands the finished bytes to ReplaceFile,
 * so an encoding failure is reported before the target path is touched. Screen output takes the
 * same path as any other image once its colours are expanded to RGB. libpng reports errors by a
 * long jump, so the vectors and strings belong to the callers, outside the function that is jumped
 * out of.
 */
#include "display/host_png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "display/display.h"
#include "files/host_replace_file.h"
#include "display/platform.h"

using files::ReplaceFile;

namespace {
void OnPngError(png_structp png, png_const_charp message) {
    auto* reason = static_cast<std::string*>(png_get_error_ptr(png));
    *reason = message;
    // libpng must not get control back after an error. The jump lands at the setjmp in
    // EncodePngRows, which finds the message already stored.
    std::longjmp(png_jmpbuf(png), 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

// libpng hands the encoded bytes over in pieces; they are gathered in memory.
void OnPngBytes(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}
void OnPngFlush(png_structp) {}

// Everything that libpng may jump out of lives in this function; it owns nothing
// that needs a destructor.
bool EncodePngRows(std::vector<uint8_t>* out, png_bytep* rows, int width, int height, std::string* reason) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, reason, OnPngError, OnPngWarning);
    if (!png) {
        *reason = "cannot start the PNG writer";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // png and info are set before setjmp and stay unchanged until the final cleanup, so their
    // values still hold after a jump back here.
    if (!info || setjmp(png_jmpbuf(png))) {
        // The reason is still empty when info could not be created and no error callback ran.
        if (reason->empty()) *reason = "cannot start the PNG writer";
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, out, OnPngBytes, OnPngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
}  // namespace

// rgb must hold width * height * 3 bytes, rows packed without padding: at width 320, row 2 starts
// at byte 1920. After a failure png may hold part of an image.
bool EncodeRgbPng(const uint8_t* rgb, int width, int height, std::vector<uint8_t>& png, std::string& reason) {
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] = const_cast<png_bytep>(rgb + size_t(y) * size_t(width) * 3);
    png.clear();
    reason.clear();
    return EncodePngRows(&png, rows.data(), width, height, &reason);
}

bool WriteRgbPng(const char* path, const uint8_t* rgb, int width, int height, std::string& reason) {
    std::vector<uint8_t> png;
    if (!EncodeRgbPng(rgb, width, height, png, reason)) {
        reason = std::string("cannot write ") + path + ": " + reason;
        return false;
    }
    return ReplaceFile(path, png.data(), png.size(), reason);
}

bool WriteScreenPng(const char* path, std::string& reason) {
    std::vector<uint8_t> rgb(size_t(FRAME_BYTES) * 3);
    ScreenToRgb(rgb.data());
    return WriteRgbPng(path, rgb.data(), SCREEN_WIDTH, SCREEN_HEIGHT, reason);
}
