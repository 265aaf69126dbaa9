// The window host: runs the editor in an SDL2 window until q or until the window
// is closed (nothing is saved either way), recording the session when asked.
#pragma once
#include "editor/options.h"

// Returns the exit status: 0, or 1 when the window cannot be opened or the
// recording cannot be written.
int RunWindow(const Options& options);
