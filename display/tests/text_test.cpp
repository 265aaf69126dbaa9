// DrawText and DrawSmallText checked against hand-drawn glyph pictures, whole
// frame by whole frame, and against exact pixel sets at the edges of the frame.
#include "display/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/tests/frame_picture.h"
#include "display/tests/glyph_pictures.h"

using display::FRAME_BYTES;

namespace {

using namespace frame_picture;

// A frame of one background colour that FrameBuffer points at.
class TextTest : public ::testing::Test {
protected:
    static constexpr uint8_t BACKGROUND = 17;

    void SetUp() override { Clear(); }
    void Clear() {
        frame.assign(FRAME_BYTES, BACKGROUND);
        FrameBuffer = frame.data();
    }
    void TearDown() override { FrameBuffer = nullptr; }

    std::vector<uint8_t> Blank() const { return std::vector<uint8_t>(FRAME_BYTES, BACKGROUND); }

    std::vector<uint8_t> frame;
};

struct PlainCase {
    const char* name;
    int32_t x, y;
    std::string text;
    int16_t colour;
    std::string drawn;  // the characters that appear
    uint8_t shown;      // the colour they appear in
};

TEST_F(TextTest, PlainTextSetsOnlyTheGlyphBits) {
    // clang-format off
    const PlainCase cases[] = {
        {"cursor readout", 5, 5, "CRH 0; 0; 0", 127, "CRH 0; 0; 0", 127},
        {"asymmetric shapes and column 5", 40, 100, "F4J7,!@[_]", 127, "F4J7,!@[_]", 127},
        {"readout alphabet", 0, 150, "PLG VTX OF -0123456789", 127, "PLG VTX OF -0123456789", 127},
        {"only the low byte of the colour", 7, 30, "A", 0x1BF, "A", 0xBF},
        {"a line feed ends the text", 20, 20, "AB\nCD", 127, "AB", 127},
        {"a first byte below 32 draws nothing", 20, 20, "\x1F" "AB", 127, "", 127},
        {"a byte above 127 ends the text", 20, 20, "A\x80" "B", 127, "A", 127},
    };
    // clang-format on
    for (const PlainCase& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        DrawText(c.x, c.y, c.text.c_str(), c.colour, 0);
        std::vector<uint8_t> expected = Blank();
        if (!c.drawn.empty()) Paint(expected, c.x, c.y, LargeLine(c.drawn), Solid(c.shown));
        EXPECT_TRUE(SameFrame(expected, frame));
    }
}

TEST_F(TextTest, CodesWithoutAGlyphKeepTheirCellBlank) {
    DrawText(10, 10,
             "A\x7F"
             "a"
             "C",
             127, 0);
    std::vector<uint8_t> expected = Blank();
    Paint(expected, 10, 10, LargeLine("A"), Solid(127));
    Paint(expected, 28, 10, LargeLine("C"), Solid(127));
    EXPECT_TRUE(SameFrame(expected, frame));
}

struct StyleCase {
    const char* name;
    int16_t style;
    int32_t x, y;
    std::string text;
    std::string drawn;
    int startColumn;  // where the first cell lands
};

TEST_F(TextTest, StylesPlaceTheGlyphs) {
    const std::string ten(10, '4');
    // clang-format off
    const StyleCase cases[] = {
        {"plain", 0, 10, 20, "4J", "4J", 10},
        {"centred, 10 characters", 3, 0, 50, ten, ten, 129},
        {"right-aligned, 10 characters", 4, 0, 50, ten, ten, 259},
        {"centred, odd spare width truncated", 3, 7, 60, std::string(11, '4'), std::string(11, '4'), 133},
        {"right-aligned from a negative column", 4, -100, 60, "4J7", "4J7", 201},
        {"centred, negative spare width truncated toward zero", 3, 30, 70, std::string(60, '4'),
         std::string(60, '4'), 10},
        {"centred counts past a line feed", 3, 0, 80, "44\n44", "44", 144},
        {"right-aligned counts the length in 8 bits", 4, 0, 100, std::string(256, '_'),
         std::string(256, '_'), 319},
        {"an unknown style is plain", 5, 10, 20, "4J", "4J", 10},
        {"a negative style is plain", -1, 10, 20, "4J", "4J", 10},
    };
    // clang-format on
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        DrawText(c.x, c.y, c.text.c_str(), 127, c.style);
        std::vector<uint8_t> expected = Blank();
        Paint(expected, c.startColumn, c.y, LargeLine(c.drawn), Solid(127));
        EXPECT_TRUE(SameFrame(expected, frame));
    }
}

TEST_F(TextTest, ItalicShiftsEachRowOneFurtherLeft) {
    DrawText(20, 40, "4J", 127, 1);
    std::vector<uint8_t> expected = Blank();
    Paint(expected, 20, 40, LargeLine("4J"), Solid(127), /*shear=*/1);
    EXPECT_TRUE(SameFrame(expected, frame));
}

TEST_F(TextTest, BoldDrawsEachGlyphAgainOnePixelRight) {
    DrawText(20, 40, "44", 127, 2);
    std::vector<uint8_t> expected = Blank();
    Paint(expected, 20, 40, LargeLine("44"), Solid(127));
    Paint(expected, 21, 40, LargeLine("44"), Solid(127));
    EXPECT_TRUE(SameFrame(expected, frame));
    // Row 4 of '4' fills all six columns; bold spills it into the next cell's
    // first column and, for the last glyph, just past the text.
    EXPECT_EQ(frame[44 * 320 + 32], 127);
}

// The bar of code 36: columns 1..3 of the cell, seven rows, shaded by the frame
// offset of each pixel shifted right by 10; the seventh row repeats the sixth.
TEST_F(TextTest, DollarSignPaintsTheShadedBar) {
    DrawText(100, 0, "$", 127, 0);
    std::vector<uint8_t> expected = Blank();
    // Rows 0..2 lie below offset 1024, rows 3..6 between 1024 and 2047.
    const uint8_t shades[7][3] = {{249, 251, 253}, {249, 251, 253}, {249, 251, 253}, {248, 250, 252},
                                  {248, 250, 252}, {248, 250, 252}, {248, 250, 252}};
    for (int r = 0; r < 7; ++r)
        for (int p = 0; p < 3; ++p) expected[r * 320 + 101 + p] = shades[r][p];
    EXPECT_TRUE(SameFrame(expected, frame));
}

struct EdgeCase {
    const char* name;
    bool small;
    int32_t x, y;
    const char* text;
    int16_t style;
    std::map<int, uint8_t> pixels;  // offset -> value; every other pixel keeps 17
};

std::map<int, uint8_t> Span(int first, int last, uint8_t value) {
    std::map<int, uint8_t> pixels;
    for (int o = first; o <= last; ++o) pixels[o] = value;
    return pixels;
}

std::map<int, uint8_t> Merge(std::initializer_list<std::map<int, uint8_t>> parts) {
    std::map<int, uint8_t> all;
    for (const auto& part : parts) all.insert(part.begin(), part.end());
    return all;
}

TEST_F(TextTest, PixelsBeyondTheFrameAreLeftOut) {
    const uint8_t sub = 191 - BACKGROUND;
    // clang-format off
    const EdgeCase cases[] = {
        // Rows 1 to 4 of these cells lie beyond the frame; row 5 wraps to the top row.
        {"blocks at the last pixels of the frame", false, 316, 199, "@@", 0,
         Merge({Span(63996, 63999, 127), Span(60, 71, 127)})},
        {"bold near the end", false, 300, 199, "A", 2,
         Merge({Span(63981, 63984, 127), Span(44, 45, 127), Span(48, 49, 127)})},
        {"bar at the bottom loses its seventh row", false, 0, 194, "$", 0,
         Merge({{{62081, 189}, {62082, 191}, {62083, 193}},
                {{62401, 189}, {62402, 191}, {62403, 193}},
                {{62721, 188}, {62722, 190}, {62723, 192}},
                {{63041, 188}, {63042, 190}, {63043, 192}},
                {{63361, 188}, {63362, 190}, {63363, 192}},
                {{63681, 187}, {63682, 189}, {63683, 191}}})},
        // Row 204 starts at offset 65280; the rows below it wrap to the top.
        {"16-bit offsets wrap past 65535", false, 0, 204, "A", 0,
         Merge({{{64, 127}, {68, 127}}, {{384, 127}, {388, 127}}, Span(704, 708, 127),
                {{1024, 127}, {1028, 127}}, {{1344, 127}, {1348, 127}}})},
        {"a column left of the frame starts at offset 65535", false, -1, 0, "@", 0,
         Merge({Span(0, 4, 127), Span(319, 324, 127), Span(639, 644, 127), Span(959, 964, 127),
                Span(1279, 1284, 127), Span(1599, 1604, 127)})},
        {"small glyph at the last pixels", true, 318, 199, "A", 0, Span(63998, 63999, sub)},
        {"small glyph wrapped to the top", true, 0, 205, "1", 0,
         Merge({Span(64, 65, sub), {{385, sub}}, {{705, sub}}, {{1025, sub}}, Span(1344, 1346, sub)})},
    };
    // clang-format on
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        if (c.small) DrawSmallText(int16_t(c.x), int16_t(c.y), 0, c.text, 191);
        else DrawText(c.x, c.y, c.text, 127, c.style);
        std::vector<uint8_t> expected = Blank();
        for (const auto& [offset, value] : c.pixels) expected[offset] = value;
        EXPECT_TRUE(SameFrame(expected, frame));
    }
}

// Every position, style and byte value, with guard bytes on both sides of the
// frame: nothing is ever written outside the 64000 bytes.
TEST(TextBounds, NothingIsWrittenOutsideTheFrame) {
    constexpr size_t GUARD = 70000;
    constexpr uint8_t CANARY = 0xA5;
    std::vector<uint8_t> memory(GUARD + FRAME_BYTES + GUARD, CANARY);
    FrameBuffer = memory.data() + GUARD;

    std::string every;  // every byte value but the terminating zero, from 32 on
    for (int b = 32; b < 256 + 32; ++b)
        if (b % 256 != 0) every += char(b % 256);
    const std::string texts[] = {every, std::string(60, '@'), "$$$$$$", std::string(257, '_')};

    for (int32_t y = -1000; y <= 1000; y += 61) {
        for (int32_t x = -700; x <= 700; x += 97) {
            for (const std::string& text : texts) {
                for (int16_t style = 0; style <= 4; ++style) DrawText(x, y, text.c_str(), 127, style);
                DrawSmallText(int16_t(x), int16_t(y), 0, text.c_str(), 191);
            }
        }
    }
    // Positions whose 32-bit offsets reach every part of the 16-bit range.
    for (int32_t x : {-2147483647, -65536, 65535, 2147483647})
        for (const std::string& text : texts) DrawText(x, 1, text.c_str(), 127, 2);

    FrameBuffer = nullptr;
    size_t touched = 0;
    for (size_t i = 0; i < GUARD; ++i) touched += memory[i] != CANARY;
    for (size_t i = GUARD + FRAME_BYTES; i < memory.size(); ++i) touched += memory[i] != CANARY;
    EXPECT_EQ(touched, 0u);
    // The sweep did draw: the frame itself no longer holds only the canary.
    size_t drawn = 0;
    for (size_t i = GUARD; i < GUARD + FRAME_BYTES; ++i) drawn += memory[i] != CANARY;
    EXPECT_GT(drawn, 0u);
}

struct SmallCase {
    const char* name;
    int16_t x, y, maxChars;
    std::string text;
    std::string drawn;
    int16_t colour;
};

TEST_F(TextTest, SmallTextDrawsGlyphsFourPixelsApart) {
    const SmallCase cases[] = {
        {"all of the text with no limit", 14, 15, 0, "ABCDE", "ABCDE", 191},
        {"maxChars limits the characters", 14, 15, 3, "ABCDE", "ABC", 191},
        {"maxChars beyond the text", 14, 15, 9, "ABCDE", "ABCDE", 191},
        {"bit 0 is the leftmost pixel", 100, 120, 0, "14\\J", "14\\J", 191},
        {"only the low byte of the colour", 3, 3, 0, "A", "A", 0x2BF},
    };
    for (const SmallCase& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        DrawSmallText(c.x, c.y, c.maxChars, c.text.c_str(), c.colour);
        std::vector<uint8_t> expected = Blank();
        Paint(expected, c.x, c.y, SmallLine(c.drawn), Subtracted(uint8_t(c.colour)));
        EXPECT_TRUE(SameFrame(expected, frame));
    }
}

TEST_F(TextTest, SmallTextGoesOnPastBytesBelow32) {
    DrawSmallText(10, 10, 0,
                  "A\x01"
                  "B\x1F"
                  "C",
                  191);
    std::vector<uint8_t> expected = Blank();
    Paint(expected, 10, 10, SmallLine("A B C"), Subtracted(191));
    EXPECT_TRUE(SameFrame(expected, frame));
}

TEST_F(TextTest, SmallTextSubtractsTheOldPixelFromTheColour) {
    const struct {
        uint8_t under;
        uint8_t shown;
    } cases[] = {{0, 191}, {72, 119}, {254, 193}, {191, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.under));
        frame.assign(FRAME_BYTES, c.under);
        DrawSmallText(50, 50, 0, "W", 191);
        std::vector<uint8_t> expected(FRAME_BYTES, c.under);
        Paint(expected, 50, 50, SmallLine("W"), Solid(c.shown));
        EXPECT_TRUE(SameFrame(expected, frame));
    }
}

TEST_F(TextTest, SecondSmallTextPassRestoresTheFrame) {
    for (int i = 0; i < FRAME_BYTES; ++i) frame[i] = uint8_t(i * 7 + i / 320);
    const std::vector<uint8_t> before = frame;
    const char* text = "SHIFT + ENTER - SAVE TO FACETINE.ZMD";

    DrawSmallText(14, 139, 0, text, 191);
    std::vector<uint8_t> once = before;
    Paint(once, 14, 139, SmallLine(text), Subtracted(191));
    EXPECT_TRUE(SameFrame(once, frame));

    DrawSmallText(14, 139, 0, text, 191);
    EXPECT_TRUE(SameFrame(before, frame));
}

}  // namespace

namespace {

// Frame offsets are 16 bits wide, so a position 65536 columns further on draws the
// same frame: also for the centred and right-aligned styles, whose shift would
// carry such a position past the int32 range.
TEST_F(TextTest, PositionsAMultipleOf65536ApartDrawTheSameFrame) {
    struct Case {
        int32_t x, y;
        int16_t style;
    };
    const Case cases[] = {
        {65435, 0, 4}, {65435, 0, 3}, {65535, 3, 4}, {-1, 190, 4}, {200, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", style " + std::to_string(c.style));
        Clear();
        DrawText(c.x, c.y, "AB", 127, c.style);
        const std::vector<uint8_t> near = frame;
        Clear();
        const int32_t far = int32_t(uint32_t(c.x) + 65536u * 32767u);  // beyond 2^31 - 320
        DrawText(far, c.y, "AB", 127, c.style);
        EXPECT_TRUE(near != Blank()) << "the text shows";
        EXPECT_TRUE(frame == near);
    }
}

}  // namespace
