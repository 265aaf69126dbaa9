// Writes an 8-bit RGB image as a PNG file through libpng. Same pixels, same bytes:
// the output carries no time stamp or other varying data.
#pragma once
#include <cstdint>
#include <string>

bool WriteRgbPng(const char* path, const uint8_t* rgb, int width, int height, std::string& reason);

// The screen as it is shown (video memory through the DAC), as a 320 x 200 PNG.
bool WriteScreenPng(const char* path, std::string& reason);
