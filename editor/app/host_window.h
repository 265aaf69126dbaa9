// The window host: runs the editor in an SDL2 window until q, until the window is
// closed or until SIGTERM, SIGHUP or SIGINT. The model file is saved only by the
// editor's own save; when the run ends with unsaved changes, they are first written,
// the way a save writes, to "<model file>.unsaved" beside the model file, with one
// line on standard error naming it. The title shows the model file's name, " *"
// while changes are unsaved, and for a few seconds after a save "saved" or
// "NOT SAVED: reason", after Print Screen the picture's name. The session is
// recorded when asked.
#pragma once
#include "editor/app/options.h"

namespace facetine {

// Returns the exit status: 0, or 1 when the window cannot be opened, the recording
// cannot be written or unsaved changes could not be kept. After a signal the
// process ends by that signal.
int RunWindow(const Options& options);

}  // namespace facetine
