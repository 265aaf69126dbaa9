// The two video mode switches of the display layer, through the platform's BIOS
// video service.
#include "display/display.h"
#include "display/platform.h"

using display::BiosSetVideoMode;
using display::VIDEO_MODE_GRAPHICS;
using display::VIDEO_MODE_TEXT;

void SetGraphicsMode() { BiosSetVideoMode(VIDEO_MODE_GRAPHICS); }

void SetTextMode() { BiosSetVideoMode(VIDEO_MODE_TEXT); }
