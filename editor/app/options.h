// The program's command line:
//   facetine [--headless --script FILE|-] [--record FILE] [--scale N] [--no-aspect]
//            [--fullscreen] [--no-vsync] [MODEL]
// and the counterparts --aspect, --windowed and --vsync, so that the command line can
// also undo a choice of the settings file.
//   facetine --help | --version | --sample-path
// MODEL is the model file to edit ("FACETINE.ZMD" in the current folder when none is
// given); after "--" every argument is taken as a file name, even one that begins with
// "-". --headless and --script go together; --record belongs to window mode. The
// window options are accepted and have no effect in headless mode. --help or
// --version anywhere before "--" asks for that text and nothing else.
// --desktop is how the desktop entry starts the editor: without MODEL it opens the
// model last edited in a window, the first time a copy of the sample in the user's
// data folder (host_desktop_model.h); it belongs to window mode.
#pragma once
#include <span>
#include <string>

#include "options/option_table.h"

namespace facetine {

enum class OptionsRequest { Run, Help, Version, SamplePath };

struct Options {
    OptionsRequest request = OptionsRequest::Run;
    bool headless = false;
    std::string script;  // "-" for standard input
    std::string record;  // empty: no recording
    std::string model = "FACETINE.ZMD";
    int scale = 3;       // 1..16
    bool aspect = true;  // 4:3 correction
    bool fullscreen = false;
    bool vsync = true;
    bool sample = false;      // a model file not there yet starts as the sample model
    bool desktop = false;     // started from the desktop's menu or file manager (--desktop)
    bool modelGiven = false;  // MODEL was on the command line
    // Which window options the command line gave: those win over the settings file.
    bool scaleGiven = false, aspectGiven = false, fullscreenGiven = false, vsyncGiven = false;
};

// False with a one-line reason on a command line that cannot be used.
bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& reason);

extern const char* const USAGE;  // one line, shown after a command line that cannot be used
// The usage with what every option does, for --help.
std::string HelpText();

// The options as a table: the help's option list, the manual page and the
// completion are made from it or checked against it.
std::span<const options::Option> FacetineOptionTable();

}  // namespace facetine
