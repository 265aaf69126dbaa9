// The per-frame mouse step: with no button the pointer moves (one pixel per mickey,
// held on the screen); with the left button alone the camera turns (one degree per
// mickey); with any other buttons the camera distance changes, never below 0.
#pragma once

void HandleMouse();
