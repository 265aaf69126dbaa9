// The program's command line:
//   facetine [--headless --script FILE|-] [--record FILE] [--scale N] [--no-aspect]
//            [--fullscreen] [--no-vsync]
// and the counterparts --aspect, --windowed and --vsync, so that the command line can
// also undo a choice of the settings file.
// --headless and --script go together; --record belongs to window mode. The window
// options are accepted and have no effect in headless mode.
#pragma once
#include <string>

struct Options {
    bool headless = false;
    std::string script;   // "-" for standard input
    std::string record;   // empty: no recording
    int scale = 3;        // 1..16
    bool aspect = true;   // 4:3 correction
    bool fullscreen = false;
    bool vsync = true;
    // Which window options the command line gave: those win over the settings file.
    bool scaleGiven = false, aspectGiven = false, fullscreenGiven = false, vsyncGiven = false;
};

// False with a one-line reason on a command line that cannot be used.
bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error);

extern const char* const USAGE;
