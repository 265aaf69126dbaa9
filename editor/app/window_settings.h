// The window options kept in the editor's settings file (settings.ini in the
// user's configuration folder), and how they meet the command line: an option given
// on the command line wins over the file, the file over the built-in defaults.
//
// The file is lines of "key = value" under a "[window]" heading; "#" or ";" starts a
// comment, blank lines are skipped. Keys: scale (1 to 16), aspect, fullscreen and
// vsync (true/false, yes/no, on/off, 1/0). A line that cannot be read is reported
// with its number and left out; the rest of the file still counts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "editor/app/options.h"

namespace facetine {

struct WindowSettings {
    int scale = 3;       // 1..16
    bool aspect = true;  // 4:3 correction
    bool fullscreen = false;
    bool vsync = true;
};

struct SettingsProblem {
    int32_t line = 0;    // 1-based
    std::string reason;  // what is wrong with it
};

// The settings the text gives, starting from the defaults; every line it cannot
// use is added to problems.
WindowSettings ParseWindowSettings(const std::string& text, std::vector<SettingsProblem>& problems);

// The file as it is first written: the given settings with a comment for each key.
std::string WindowSettingsText(const WindowSettings& settings);

// Sets the window options the command line did not give from settings.
void ApplyWindowSettings(const WindowSettings& settings, Options& options);

}  // namespace facetine
