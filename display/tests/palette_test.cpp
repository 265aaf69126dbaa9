#include "display/palette.h"

#include <gtest/gtest.h>

#include <cstring>

#include "display/platform.h"

using display::DAC_BYTES;
using display::DacDataWrites;
using display::DacPalette;
using display::DacTo8Bit;
using display::OutDacData;
using display::OutDacWriteIndex;
using display::ResetPlatform;

namespace {

void LoadStartUpRamps() {
    SetPaletteRamp(GreyRamp, 0, 64, 0, 63, 0);
    SetPaletteRamp(GreyRamp, 64, 64, 63, 0, 0);
    SetPaletteRamp(GreyRamp, 128, 64, 63, 63, 0);
    SetPaletteRamp(GreyRamp, 192, 64, 8, 16, 63);
}

class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPlatform();
        std::memset(PaletteShadow, 0, sizeof PaletteShadow);
    }
};

TEST_F(PaletteTest, GreyRampIsSixtyFourGreyTriples) {
    for (int k = 0; k < 64; ++k)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(GreyRamp[3 * k + c], k) << k;
}

TEST_F(PaletteTest, StartUpRampsGiveTheFourHues) {
    LoadStartUpRamps();
    struct Entry {
        int index;
        uint8_t r, g, b;
    };
    // clang-format off
    const Entry samples[] = {
        {0, 0, 0, 0},     {1, 0, 1, 0},     {32, 0, 32, 0},   {63, 0, 63, 0},    {64, 0, 0, 0},
        {72, 8, 0, 0},    {119, 55, 0, 0},  {127, 63, 0, 0},  {128, 0, 0, 0},    {160, 32, 32, 0},
        {191, 63, 63, 0}, {192, 0, 0, 0},   {200, 1, 2, 8},   {224, 4, 8, 32},   {230, 4, 9, 38},
        {254, 7, 15, 62}, {255, 8, 16, 63},
    };
    // clang-format on
    for (const Entry& e : samples) {
        const uint8_t expected[3] = {e.r, e.g, e.b};
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(PaletteShadow[3 * e.index + c], expected[c]) << "entry " << e.index << " component " << c;
            EXPECT_EQ(DacPalette[3 * e.index + c], expected[c]) << "DAC entry " << e.index << " component " << c;
        }
    }
    // Every entry of each ramp: the rule floor(k * factor / 63) per component.
    const int factors[4][3] = {{0, 63, 0}, {63, 0, 0}, {63, 63, 0}, {8, 16, 63}};
    for (int hue = 0; hue < 4; ++hue)
        for (int k = 0; k < 64; ++k)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(DacPalette[3 * (64 * hue + k) + c], k * factors[hue][c] / 63) << hue << " " << k;
}

// Each call sends entries 0 .. first + count - 1 in order, from the write index 0:
// the four start-up calls send 64, 128, 192 and 256 entries.
TEST_F(PaletteTest, EachCallSendsEveryEntryFromZeroToItsLast) {
    const uint32_t expectedTotals[4] = {3 * 64, 3 * (64 + 128), 3 * (64 + 128 + 192), 3 * (64 + 128 + 192 + 256)};
    const int16_t firsts[4] = {0, 64, 128, 192};
    const int16_t factors[4][3] = {{0, 63, 0}, {63, 0, 0}, {63, 63, 0}, {8, 16, 63}};
    for (int call = 0; call < 4; ++call) {
        SetPaletteRamp(GreyRamp, firsts[call], 64, factors[call][0], factors[call][1], factors[call][2]);
        EXPECT_EQ(DacDataWrites, expectedTotals[call]) << "after call " << call + 1;
    }
}

// A call for entries 64..127 alone rewrites DAC entries 0..63 from the shadow, so a
// DAC entry that differs from the shadow there is put right, and entries past 127
// are not touched.
TEST_F(PaletteTest, CallRewritesLowerEntriesFromTheShadowOnly) {
    PaletteShadow[3 * 5 + 1] = 44;  // as an earlier call would have left it
    OutDacWriteIndex(0);
    for (int i = 0; i < DAC_BYTES; ++i) OutDacData(60);
    DacDataWrites = 0;
    SetPaletteRamp(GreyRamp, 64, 64, 63, 0, 0);
    EXPECT_EQ(DacDataWrites, 3u * 128);
    for (int i = 0; i < 3 * 64; ++i) ASSERT_EQ(DacPalette[i], PaletteShadow[i]) << i;
    EXPECT_EQ(DacPalette[3 * 5 + 1], 44);
    EXPECT_EQ(DacPalette[3 * 100], 36);
    for (int i = 3 * 128; i < DAC_BYTES; ++i) ASSERT_EQ(DacPalette[i], 60) << i;
}

struct ScaleCase {
    uint8_t value;
    int16_t factor;
    uint8_t expected;
};

// One source entry scaled by a factor: saturation above 63, factor 0, and only the
// low byte of the factor counts.
TEST_F(PaletteTest, ScalingSaturatesAndDropsTheRemainder) {
    // clang-format off
    const ScaleCase cases[] = {
        {40, 126, 63}, {20, 126, 40}, {8, 8, 1},   {8, 16, 2},    {63, 0, 0},   {63, 63, 63},
        {255, 0, 0},   {62, 1, 0},    {63, 1, 1},  {30, 0x13F, 30}, {255, 127, 63}, {10, 64, 10},
    };
    // clang-format on
    for (const ScaleCase& c : cases) {
        const uint8_t source[3] = {c.value, c.value, c.value};
        SetPaletteRamp(source, 10, 1, c.factor, 0, c.factor);
        EXPECT_EQ(PaletteShadow[30], c.expected) << int(c.value) << " x " << c.factor;
        EXPECT_EQ(PaletteShadow[31], 0) << "factor 0";
        EXPECT_EQ(PaletteShadow[32], c.expected);
    }
}

TEST_F(PaletteTest, CallsBeyondThe256EntriesChangeNothing) {
    LoadStartUpRamps();
    uint8_t before[768];
    std::memcpy(before, PaletteShadow, sizeof before);
    const uint32_t writes = DacDataWrites;
    uint8_t source[3 * 256] = {};
    SetPaletteRamp(source, 200, 57, 63, 63, 63);
    SetPaletteRamp(source, -1, 4, 63, 63, 63);
    SetPaletteRamp(source, 0, 0, 63, 63, 63);
    EXPECT_EQ(std::memcmp(before, PaletteShadow, sizeof before), 0);
    EXPECT_EQ(DacDataWrites, writes);
}

TEST_F(PaletteTest, DacToEightBitsUsesRoundedScaling) {
    const uint8_t expected[][2] = {{0, 0}, {1, 4}, {2, 8}, {31, 125}, {32, 130}, {62, 251}, {63, 255}};
    for (const auto& e : expected) EXPECT_EQ(DacTo8Bit(e[0]), e[1]) << int(e[0]);
    for (int v = 1; v < 64; ++v) EXPECT_GT(DacTo8Bit(v), DacTo8Bit(v - 1)) << v;
}

}  // namespace
