// An 8-bit RGB image as a PNG through libpng. Same pixels, same bytes: the output
// carries no time stamp or other varying data. A PNG file is written as every
// output file is (files/host_replace_file.h): whole or not at all.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace display {

// The PNG's bytes in png; false with libpng's reason.
bool EncodeRgbPng(const uint8_t* rgb, int width, int height, std::vector<uint8_t>& png, std::string& reason);

bool WriteRgbPng(const char* path, const uint8_t* rgb, int width, int height, std::string& reason);

// The screen as it is shown (video memory through the DAC), as a 320 x 200 PNG.
bool WriteScreenPng(const char* path, std::string& reason);

}  // namespace display
