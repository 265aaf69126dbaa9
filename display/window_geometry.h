// Where the 320 x 200 frame goes in a window, and how host pointer motion becomes
// mickeys. Pure arithmetic, shared by the window host and its tests.
#pragma once
#include <cstdint>

namespace display {

struct ViewRect {
    int x, y, w, h;  // in output pixels
};

// The frame shown as large as fits, centred: 320 x 240 with 4:3 correction, else
// 320 x 200, at the largest whole multiple that fits (or scaled down to fit when
// not even 1x fits).
ViewRect FitFrame(int outputWidth, int outputHeight, bool aspect);

// Window size for a scale: 320 s x 240 s with 4:3 correction, else 320 s x 200 s.
void WindowSizeFor(int scale, bool aspect, int& width, int& height);

// Turns host pointer motion into whole frame pixels (mickeys), carrying the
// fraction to the next motion so that slow movement is not lost.
struct MickeyCounter {
    double remainderX = 0.0;
    double remainderY = 0.0;
    // pixelsPerFrameX/Y: output pixels per frame pixel along each axis.
    void Add(double motionX, double motionY, double pixelsPerFrameX, double pixelsPerFrameY, int32_t& mickeysX,
             int32_t& mickeysY);
};

}  // namespace display
