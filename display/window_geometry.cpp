/*
 * Sizes the window, places the frame within an output and converts pointer motion to frame pixels.
 * The functions keep no state; only the counter does, holding the fraction left between calls.
 */
#include "display/window_geometry.h"

#include <algorithm>
#include <cmath>

#include "display/display.h"

namespace display {

namespace {
constexpr int ASPECT_HEIGHT = 240;  // 200 rows shown at 4:3 on a 320-column frame
}

ViewRect FitFrame(int outputWidth, int outputHeight, bool aspect) {
    const int logicalW = SCREEN_WIDTH;
    const int logicalH = aspect ? ASPECT_HEIGHT : SCREEN_HEIGHT;
    ViewRect rect{0, 0, logicalW, logicalH};
    if (outputWidth <= 0 || outputHeight <= 0) return rect;
    // The tighter axis decides: 1920 x 1080 at 4:3 gives min(6, 4) = 4, so 1280 x 960.
    const int whole = std::min(outputWidth / logicalW, outputHeight / logicalH);
    if (whole >= 1) {
        rect.w = logicalW * whole;
        rect.h = logicalH * whole;
    } else if (outputWidth * logicalH < outputHeight * logicalW) {
        rect.w = outputWidth;
        // Integer division could reach 0 on a very thin output (1 * 240 / 320), so one pixel is
        // kept.
        rect.h = std::max(1, outputWidth * logicalH / logicalW);
    } else {
        rect.h = outputHeight;
        rect.w = std::max(1, outputHeight * logicalW / logicalH);
    }
    rect.x = (outputWidth - rect.w) / 2;
    rect.y = (outputHeight - rect.h) / 2;
    return rect;
}

void WindowSizeFor(int scale, bool aspect, int& width, int& height) {
    width = SCREEN_WIDTH * scale;
    height = (aspect ? ASPECT_HEIGHT : SCREEN_HEIGHT) * scale;
}

void MickeyCounter::Add(double motionX, double motionY, double pixelsPerFrameX, double pixelsPerFrameY,
                        int32_t& mickeysX, int32_t& mickeysY) {
    remainderX += motionX / pixelsPerFrameX;
    remainderY += motionY / pixelsPerFrameY;
    // Truncating toward zero treats both directions alike; the remainder keeps its sign and stays
    // below 1 in size.
    const double wholeX = std::trunc(remainderX);
    const double wholeY = std::trunc(remainderY);
    remainderX -= wholeX;
    remainderY -= wholeY;
    mickeysX = static_cast<int32_t>(wholeX);
    mickeysY = static_cast<int32_t>(wholeY);
}

}  // namespace display
