/*
 * Puts time and memory limits into words and reads a memory size back from text, in binary units
 * both ways.
 */
#include "zmdtool/formats/reader_limits.h"

#include <cctype>
#include <cstdio>

namespace zmdtool {

std::string DescribeSeconds(double seconds) {
    char text[48];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

std::string DescribeBytes(uint64_t bytes) {
    const char* const units[] = {"TiB", "GiB", "MiB", "KiB"};
    const int shifts[] = {40, 30, 20, 10};
    for (int i = 0; i < 4; ++i) {
        const uint64_t unit = uint64_t(1) << shifts[i];
        // Only exact multiples take a unit, largest first, so 1.5 GiB reads "1536 MiB".
        if (bytes >= unit && bytes % unit == 0) return std::to_string(bytes / unit) + " " + units[i];
    }
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

bool ParseByteSize(const std::string& text, uint64_t& bytes) {
    size_t at = 0;
    uint64_t value = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        // Checked before each new digit, so the multiplication by ten cannot overflow 64 bits.
        if (value > LARGEST_READER_BYTES) return false;
        value = value * 10 + static_cast<uint64_t>(text[at] - '0');
        ++at;
    }
    if (at == 0) return false;
    std::string suffix;
    for (size_t i = at; i < text.size(); ++i)
        suffix += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    int shift = -1;
    const char letters[] = {'K', 'M', 'G', 'T'};
    if (suffix.empty() || suffix == "B") shift = 0;
    for (int i = 0; i < 4; ++i) {
        const std::string l(1, letters[i]);
        if (suffix == l || suffix == l + "B" || suffix == l + "IB") shift = 10 * (i + 1);
    }
    // Shifting the limit down avoids overflowing value: "1024G" passes as 1024 <= 1024, "2T" fails
    // as 2 > 1. On false, bytes is left untouched.
    if (shift < 0 || value == 0 || value > (LARGEST_READER_BYTES >> shift)) return false;
    bytes = value << shift;
    return true;
}

}  // namespace zmdtool
