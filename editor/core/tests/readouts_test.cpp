// The readout lines and the key list, checked as whole frames: the readouts
// against the plain text they must show, the key list against its boxes, its
// subtracted text colours and hand-drawn pictures of its lines.
#include "editor/core/readouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/tests/frame_picture.h"
#include "display/tests/glyph_pictures.h"
#include "display/text.h"
#include "editor/core/editor_state.h"
#include "model/model.h"

using display::FRAME_BYTES;
using facetine::DrawKeyList;
using facetine::DrawReadouts;
using model::ClearModel;
using view3d::Vec3f;

namespace {

using namespace frame_picture;

struct Line {
    int row;
    std::string text;
};

class ReadoutsTest : public ::testing::Test {
protected:
    void SetUp() override {
        editor = EditorState{};
        ClearModel();
        frame.assign(FRAME_BYTES, 0);
        FrameBuffer = frame.data();
    }
    void TearDown() override { FrameBuffer = nullptr; }

    // The frame that shows exactly these readout lines, at column 5 in colour 127.
    std::vector<uint8_t> Showing(const std::vector<Line>& lines) {
        std::vector<uint8_t> expected(FRAME_BYTES, 0);
        FrameBuffer = expected.data();
        for (const Line& line : lines) DrawText(5, line.row, line.text.c_str(), 127, 0);
        FrameBuffer = frame.data();
        return expected;
    }

    void AddPolygon(int corners, const std::vector<Vec3f>& at) {
        const int i = polygonCount++;
        vertexCount[i] = uint8_t(corners);
        for (size_t k = 0; k < at.size(); ++k) {
            coordX[4 * i + k] = at[k].x;
            coordY[4 * i + k] = at[k].y;
            coordZ[4 * i + k] = at[k].z;
        }
    }

    std::vector<uint8_t> frame;
};

TEST_F(ReadoutsTest, CursorLineTruncatesAndShowsTheLow16Bits) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        Vec3f cursor;
        const char* shown;
    } cases[] = {
        {{0.0f, 0.0f, 0.0f}, "CRH 0; 0; 0"},
        {{-2.5f, 0.9f, 7.0f}, "CRH -2; 0; 7"},
        {{-0.9f, 32767.9f, -32768.5f}, "CRH 0; 32767; -32768"},
        {{32768.0f, 65535.0f, 40000.0f}, "CRH -32768; -1; -25536"},
        {{-32769.0f, 98304.0f, -131071.0f}, "CRH 32767; -32768; 1"},
        {{16777216.0f, -16777215.0f, 2000000000.0f}, "CRH 0; 1; -27648"},
        // No 32-bit integer: the indefinite integer, whose low 16 bits are 0.
        {{nan, inf, -1e10f}, "CRH 0; 0; 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        frame.assign(FRAME_BYTES, 0);
        editor.cursorPos = c.cursor;
        DrawReadouts();
        EXPECT_TRUE(SameFrame(Showing({{5, c.shown}}), frame));
    }
}

TEST_F(ReadoutsTest, PolygonLineOnlyWithASelection) {
    const struct {
        int16_t selected;
        std::vector<Line> lines;
    } cases[] = {
        {-1, {{5, "CRH 0; 0; 0"}}},
        {0, {{5, "CRH 0; 0; 0"}, {15, "PLG 0;"}}},
        {999, {{5, "CRH 0; 0; 0"}, {15, "PLG 999;"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        frame.assign(FRAME_BYTES, 0);
        editor.selectedPolygon = c.selected;
        DrawReadouts();
        EXPECT_TRUE(SameFrame(Showing(c.lines), frame));
    }
}

TEST_F(ReadoutsTest, CornerLinesNameEveryCoincidentCornerInListOrder) {
    const Vec3f p{10.0f, -20.0f, 30.5f};
    const Vec3f near{10.0f, -20.0f, 30.500002f};
    const Vec3f other{1.0f, 2.0f, 3.0f};
    AddPolygon(4, {other, p, other, other});  // 0: corner 1
    AddPolygon(3, {near, other, other, p});   // 1: slot 3 is not a corner of a triangle
    AddPolygon(3, {other, other, p});         // 2: corner 2
    AddPolygon(4, {p, other, other, other});  // 3: corner 0
    editor.selectedPolygon = 2;
    editor.selectedVertexPolygon = 2;
    editor.selectedVertexIndex = 2;
    editor.cursorPos = p;
    DrawReadouts();
    EXPECT_TRUE(SameFrame(Showing({{5, "CRH 10; -20; 30"},
                                   {15, "PLG 2;"},
                                   {25, "VTX 1 OF PLG 0"},
                                   {35, "VTX 2 OF PLG 2"},
                                   {45, "VTX 0 OF PLG 3"}}),
                          frame));
}

TEST_F(ReadoutsTest, CornerCountsAboveFourStopAtTheGroup) {
    const Vec3f p{5.0f, 5.0f, 5.0f};
    AddPolygon(9, {p, p, p, p});
    AddPolygon(3, {p, p, p, p});  // its fourth slot holds p too but is no corner
    editor.selectedVertexPolygon = 1;
    editor.selectedVertexIndex = 0;
    DrawReadouts();
    EXPECT_TRUE(SameFrame(Showing({{5, "CRH 0; 0; 0"},
                                   {25, "VTX 0 OF PLG 0"},
                                   {35, "VTX 1 OF PLG 0"},
                                   {45, "VTX 2 OF PLG 0"},
                                   {55, "VTX 3 OF PLG 0"},
                                   {65, "VTX 0 OF PLG 1"},
                                   {75, "VTX 1 OF PLG 1"},
                                   {85, "VTX 2 OF PLG 1"}}),
                          frame));
}

TEST_F(ReadoutsTest, CornerLinesThatWouldPassTheLastRowAreLeftOut) {
    const Vec3f p{-1.0f, -1.0f, -1.0f};
    for (int i = 0; i < 7; ++i) AddPolygon(3, {p, p, p});  // 21 shared corners
    editor.selectedVertexPolygon = 6;
    editor.selectedVertexIndex = 1;
    DrawReadouts();
    // Lines 1..17 at rows 25..185; the 18th would start at row 195 and is left out.
    std::vector<Line> lines = {{5, "CRH 0; 0; 0"}};
    for (int n = 0; n < 17; ++n)
        lines.push_back({25 + 10 * n, "VTX " + std::to_string(n % 3) + " OF PLG " + std::to_string(n / 3)});
    EXPECT_TRUE(SameFrame(Showing(lines), frame));
}

// A full model of quadrilaterals on one spot: 4000 shared corners, whose rows
// would pass the 16-bit range from the 3276th line on. The screen still shows
// the first 17 lines and nothing else.
TEST_F(ReadoutsTest, ThousandsOfSharedCornersShowTheLinesThatFit) {
    const Vec3f p{0.0f, 0.0f, 0.0f};
    for (int i = 0; i < MAX_POLYGONS; ++i) AddPolygon(4, {p, p, p, p});
    editor.selectedVertexPolygon = 2;
    editor.selectedVertexIndex = 2;
    DrawReadouts();
    std::vector<Line> lines = {{5, "CRH 0; 0; 0"}};
    for (int n = 0; n < 17; ++n)
        lines.push_back({25 + 10 * n, "VTX " + std::to_string(n % 4) + " OF PLG " + std::to_string(n / 4)});
    EXPECT_TRUE(SameFrame(Showing(lines), frame));
}

TEST_F(ReadoutsTest, NoCornerLinesWithoutASelectedCorner) {
    const Vec3f p{0.0f, 0.0f, 0.0f};
    AddPolygon(3, {p, p, p});
    editor.selectedVertexPolygon = -1;
    editor.selectedVertexIndex = 0;
    DrawReadouts();
    EXPECT_TRUE(SameFrame(Showing({{5, "CRH 0; 0; 0"}}), frame));
}

// The panel covers columns 13..274 and rows 14..198.
bool UnderPanel(int x, int y) { return x >= 13 && x <= 274 && y >= 14 && y <= 198; }

TEST_F(ReadoutsTest, KeyListBoxesAndTextColours) {
    for (int i = 0; i < FRAME_BYTES; ++i) frame[i] = uint8_t(3 + i % 5);
    const std::vector<uint8_t> before = frame;
    DrawKeyList();

    // Rows of the panel: black bars (text 191), blue rules, the dark red block (text 119).
    auto allowed = [](int y) -> std::vector<uint8_t> {
        if (y <= 20 || y >= 192) return {0, 191};
        if (y == 21 || y == 137 || y == 151 || y == 177 || y == 191) return {254};
        return {72, 119};
    };
    int offPanel = 0, wrongColour = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const uint8_t v = frame[y * 320 + x];
            if (!UnderPanel(x, y)) {
                offPanel += v != before[y * 320 + x];
                continue;
            }
            const auto ok = allowed(y);
            wrongColour += std::find(ok.begin(), ok.end(), v) == ok.end();
        }
    }
    EXPECT_EQ(offPanel, 0);
    EXPECT_EQ(wrongColour, 0);
}

TEST_F(ReadoutsTest, KeyListLinesAsDrawn) {
    DrawKeyList();
    const struct {
        int column, row;
        const char* text;
        uint8_t under, shown;
    } lines[] = {
        {14 + 27 * 4, 15, "FACETINE+ KEYLIST", 0, 191},
        {14, 185, "X - CHANGE CURSOR COLOR", 72, 119},
        {14, 193, "F1 - SHOW/HIDE THIS KEYLIST", 0, 191},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.text);
        // The line's band: the panel width, five rows; everything in it is either
        // the box colour or a glyph pixel of the hand-drawn line.
        std::vector<uint8_t> expected(FRAME_BYTES, 0);
        for (int y = line.row; y < line.row + 5; ++y)
            for (int x = 13; x <= 274; ++x) expected[y * 320 + x] = line.under;
        Paint(expected, line.column, line.row, SmallLine(line.text), Solid(line.shown));
        for (int y = line.row; y < line.row + 5; ++y)
            for (int x = 13; x <= 274; ++x)
                ASSERT_EQ(int(frame[y * 320 + x]), int(expected[y * 320 + x])) << "at " << x << ", " << y;
    }
}

TEST_F(ReadoutsTest, KeyListHidesTheReadoutsUnderThePanel) {
    const Vec3f p{1.0f, 2.0f, 3.0f};
    AddPolygon(3, {p, p, p});
    editor.cursorPos = {-123.0f, 456.0f, -789.0f};
    editor.selectedPolygon = 0;
    editor.selectedVertexPolygon = 0;
    editor.selectedVertexIndex = 0;

    DrawReadouts();
    const std::vector<uint8_t> readoutsOnly = frame;
    frame.assign(FRAME_BYTES, 0);
    DrawKeyList();
    const std::vector<uint8_t> keyListOnly = frame;

    frame.assign(FRAME_BYTES, 0);
    DrawReadouts();
    DrawKeyList();
    std::vector<uint8_t> expected(FRAME_BYTES);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            expected[y * 320 + x] = UnderPanel(x, y) ? keyListOnly[y * 320 + x] : readoutsOnly[y * 320 + x];
    EXPECT_TRUE(SameFrame(expected, frame));
    // The cursor line at row 5 stays whole; the corner lines show only their
    // first columns left of the panel.
    EXPECT_TRUE(SameFrame(Showing({{5, "CRH -123; 456; -789"},
                                   {15, "PLG 0;"},
                                   {25, "VTX 0 OF PLG 0"},
                                   {35, "VTX 1 OF PLG 0"},
                                   {45, "VTX 2 OF PLG 0"}}),
                          readoutsOnly));
}

}  // namespace
