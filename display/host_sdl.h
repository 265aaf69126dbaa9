// The SDL2 window host: shows video memory through the DAC in a window with the
// title it is given and feeds the keyboard, mouse and timer of the platform layer.
//
// The frame is scaled to fit (whole multiples first) with optional 4:3 correction;
// Alt+Enter toggles full screen and Print Screen writes the shown frame to the next
// free "FACETINE-NNNN.png"; neither reaches the editor. The host pointer is hidden
// over the window and one frame pixel of its motion is one mickey. Every key enters
// the buffer with the Shift, Ctrl and Caps Lock of its own key event (KeyStatus in
// platform.h), so keys typed faster than frames keep their meaning. Losing focus
// releases Shift, Ctrl and Alt. Ticks run at 18.2 per second from the opening.
// Where no display opens, OpenWindow fails with a reason instead of running on
// one of SDL's drivers that show nothing (those only when SDL_VIDEODRIVER names them).
#pragma once
#include <cstdint>
#include <string>

namespace display {

struct WindowSettings {
    std::string title = "FACETINE";
    int scale = 3;
    bool aspect = true;
    bool fullscreen = false;
    bool vsync = true;
};

bool OpenWindow(const WindowSettings& settings, std::string& reason);

// Shows what video memory holds now, takes every pending host event into the
// platform and sets the tick count. False once the window was closed.
bool PresentAndPoll();

void CloseWindow();

// Sets the window's title (only when it differs from the one shown).
void SetWindowTitle(const std::string& title);

// Leaves full screen, when the window is on it, so that its title shows.
void LeaveFullscreen();

// Gives the window the picture of the PNG file at path as its icon; false with the
// reason when the file cannot be read as a picture.
bool SetWindowIcon(const std::string& path, std::string& reason);

// The latest Print Screen: how many there have been, and the picture's name or why
// none was written.
struct ScreenshotOutcome {
    uint32_t count = 0;
    bool written = false;
    std::string text;  // the file name, or the reason
};
const ScreenshotOutcome& LatestScreenshot();

}  // namespace display
