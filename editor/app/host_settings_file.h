// The editor's settings file on the host: $XDG_CONFIG_HOME/facetine/settings.ini,
// else ~/.config/facetine/settings.ini (an XDG_CONFIG_HOME that is not an absolute
// path is ignored, as the XDG base directory rules say).
#pragma once
#include <string>

#include "editor/app/window_settings.h"

namespace facetine {

// The settings file's path, or empty when neither XDG_CONFIG_HOME nor HOME is set.
std::string SettingsFilePath();

// The window settings from the file at path. A missing file is first written with the
// defaults, whole or not at all (its folders made as needed). Every line the file
// cannot use, and a file that cannot be read or written, is named in one line on
// standard error; the defaults stand in for whatever could not be read.
WindowSettings LoadWindowSettings(const std::string& path);

}  // namespace facetine
