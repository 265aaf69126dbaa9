// Test helpers for text drawn into a frame: hand-drawn glyph pictures ('#' set,
// '.' clear), composed into lines and painted into an expected frame by plain
// frame offsets, and a whole-frame comparison that names the first differences.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace frame_picture {

constexpr int WIDTH = 320;
constexpr int BYTES = 64000;

using Rows = std::vector<std::string>;
using GlyphSet = std::map<char, Rows>;

// The rows of a line of text: the glyph pictures side by side, each followed by
// `gap` clear columns.
inline Rows Compose(const GlyphSet& glyphs, const std::string& text, int gap = 0) {
    Rows rows;
    for (char ch : text) {
        const auto found = glyphs.find(ch);
        if (found == glyphs.end()) {
            ADD_FAILURE() << "no test picture for '" << ch << "'";
            return rows;
        }
        const Rows& g = found->second;
        if (rows.empty()) rows.assign(g.size(), "");
        for (size_t r = 0; r < g.size(); ++r) rows[r] += g[r] + std::string(gap, '.');
    }
    return rows;
}

// Paints the '#' pixels of rows with top-left (x, y) into frame; row r is moved
// left by shear * r. Positions are plain frame offsets, so a row running past
// column 319 goes on at the start of the next row. `value` maps the old pixel to
// the new one.
template <typename Value>
void Paint(std::vector<uint8_t>& frame, int x, int y, const Rows& rows, Value value, int shear = 0) {
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            if (rows[r][c] != '#') continue;
            const int offset = (y + int(r)) * WIDTH + x + int(c) - shear * int(r);
            if (offset < 0 || offset >= BYTES) {
                ADD_FAILURE() << "test picture pixel outside the frame at offset " << offset;
                continue;
            }
            frame[offset] = value(frame[offset]);
        }
    }
}

inline auto Solid(uint8_t colour) {
    return [colour](uint8_t) { return colour; };
}

inline auto Subtracted(uint8_t colour) {
    return [colour](uint8_t old) { return static_cast<uint8_t>(colour - old); };
}

inline ::testing::AssertionResult SameFrame(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual) {
    if (expected.size() != actual.size()) return ::testing::AssertionFailure() << "frame sizes differ";
    std::ostringstream out;
    int differences = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] == actual[i]) continue;
        if (differences < 12)
            out << "\n  (" << i % WIDTH << ", " << i / WIDTH << "): expected " << int(expected[i]) << ", got "
                << int(actual[i]);
        ++differences;
    }
    if (differences == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differences << " pixels differ:" << out.str();
}

}  // namespace frame_picture
