#include "view3d/line.h"

#include <random>

#include "frame_fixture.h"

using display::SCREEN_HEIGHT;
using display::SCREEN_WIDTH;

namespace {

class DrawLineTest : public FrameTest {
protected:
    void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { DrawLine(x0, y0, x1, y1); }
};

struct LineCase {
    int32_t x0, y0, x1, y1;
    std::vector<Pixel> pixels;
};

std::vector<Pixel> RowRun(int y, int x0, int x1) {
    std::vector<Pixel> p;
    for (int x = x0; x <= x1; ++x) p.push_back({x, y});
    return p;
}

std::vector<Pixel> ColumnRun(int x, int y0, int y1) {
    std::vector<Pixel> p;
    for (int y = y0; y <= y1; ++y) p.push_back({x, y});
    return p;
}

TEST_F(DrawLineTest, MarksExactlyTheSteppedPixelsInEitherDirection) {
    // clang-format off
    const LineCase cases[] = {
        {160, 100, 180, 100, RowRun(100, 160, 179)},
        {10, 10, 13, 20,
         {{10, 10}, {10, 11}, {10, 12}, {11, 13}, {11, 14}, {11, 15}, {11, 16}, {12, 17}, {12, 18}, {12, 19}}},
        {10, 20, 13, 10,
         {{10, 20}, {10, 19}, {10, 18}, {10, 17}, {11, 16}, {11, 15}, {11, 14}, {11, 13}, {12, 12}, {12, 11},
          {12, 10}}},
        {0, 0, 10, 5, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {7, 3}, {8, 4}, {9, 4}}},
        {50, 30, 50, 20, ColumnRun(50, 20, 30)},
        {7, 7, 7, 7, {{7, 7}}},
        {0, 0, 1, 0, {{0, 0}}},
        // The steepest line up reaches row 0 in one column; column 319 stays unmarked.
        {318, 199, 319, 0, ColumnRun(318, 0, 199)},
        // Endpoints beyond the screen, negative ones included, are limited to the
        // last column 319 and the last row 199.
        {300, 10, 400, 10, RowRun(10, 300, 318)},
        {5, 190, 5, 250, ColumnRun(5, 190, 199)},
        {5, 190, 5, -5, ColumnRun(5, 190, 199)},
        {-1, 50, 310, 50, RowRun(50, 310, 318)},
    };
    // clang-format on
    for (const LineCase& c : cases) {
        for (bool reversed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "from (" << c.x0 << ", " << c.y0 << ") to (" << c.x1 << ", " << c.y1
                                            << ")" << (reversed ? " reversed" : ""));
            frame.fill(0);
            expected.fill(0);
            for (const Pixel& p : c.pixels) At(expected, p.x, p.y) = 255;
            if (reversed) Line(c.x1, c.y1, c.x0, c.y0);
            else Line(c.x0, c.y0, c.x1, c.y1);
            EXPECT_FRAME_EQ(expected, frame);
        }
    }
}

// Beyond the listed cases: over many lines, a line and its reverse mark the same
// pixels, every mark lies within the rectangle of the two endpoints, the left end
// is always marked and the end column never is (unless the line is vertical).
TEST_F(DrawLineTest, ReverseMarksTheSamePixelsAndStaysBetweenTheEnds) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> column(0, SCREEN_WIDTH - 1), row(0, SCREEN_HEIGHT - 1);
    Frame reverse{};
    for (int n = 0; n < 400; ++n) {
        const int x0 = column(random), y0 = row(random);
        const int x1 = n % 5 == 0 ? x0 : column(random), y1 = row(random);
        SCOPED_TRACE(testing::Message() << "(" << x0 << ", " << y0 << ") to (" << x1 << ", " << y1 << ")");
        frame.fill(0);
        Line(x0, y0, x1, y1);
        reverse = frame;
        frame.fill(0);
        Line(x1, y1, x0, y0);
        EXPECT_FRAME_EQ(reverse, frame);

        const int left = x0 < x1 ? x0 : x1, right = x0 < x1 ? x1 : x0;
        const int top = y0 < y1 ? y0 : y1, bottom = y0 < y1 ? y1 : y0;
        const int leftRow = x0 < x1 ? y0 : y1;
        int outside = 0;
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x)
                if (At(frame, x, y) != 0 && (x < left || x > right || y < top || y > bottom)) ++outside;
        EXPECT_EQ(outside, 0);
        EXPECT_EQ(At(frame, left, x0 == x1 ? top : leftRow), 255);
        if (x0 != x1) {
            for (int y = 0; y < SCREEN_HEIGHT; ++y) EXPECT_EQ(At(frame, right, y), 0) << "row " << y;
        }
    }
}

}  // namespace
