// Which model a start from the desktop's menu opens, and the memory of the model
// last edited, on a POSIX host. The desktop entry starts "facetine --desktop %f":
// with a file (opened from the file manager) that file is edited; without one (the
// menu), the model last edited in a window, or, the first time (or when that file is
// gone), a copy of the sample ship in $XDG_DATA_HOME/facetine/ ("VOIDSKIFF.ZMD"),
// made then and kept. A start from a terminal without a file still edits
// "FACETINE.ZMD" in the current folder, as it always has.
#pragma once
#include <string>

namespace facetine {

// The model for a start from the menu; false with the reason when there is no data
// folder or the copy cannot be made.
bool HostDesktopModelPath(std::string& path, std::string& reason);

// Remembers the model a window edits (its absolute path) in
// $XDG_DATA_HOME/facetine/last-model, written whole; false with the reason.
bool HostRememberModel(const std::string& modelPath, std::string& reason);

}  // namespace facetine
