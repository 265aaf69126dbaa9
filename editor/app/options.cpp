#include "editor/app/options.h"

#include <cstring>

const char* const USAGE =
    "usage: facetine [--headless --script FILE|-] [--record FILE] [--scale N] [--no-aspect] "
    "[--fullscreen] [--no-vsync] [--sample] [--desktop] [MODEL]";

const char* const HELP =
    "usage: facetine [options] [MODEL]\n"
    "       facetine --headless --script FILE|- [MODEL]\n"
    "\n"
    "Edits the polygon model MODEL (default: FACETINE.ZMD in the current folder; a file\n"
    "that is not there yet starts as an empty model). Shift+Enter saves it, q quits.\n"
    "Ending a window with unsaved changes keeps them in MODEL.unsaved beside it.\n"
    "\n"
    "  --scale N          window scale, a whole number from 1 to 16 (default 3)\n"
    "  --no-aspect        square pixels instead of the 4:3 correction (--aspect: with it)\n"
    "  --fullscreen       start in full screen (Alt+Enter toggles it; --windowed: not)\n"
    "  --no-vsync         do not wait for the display's refresh (--vsync: wait)\n"
    "  --sample           a MODEL that is not there yet starts as a copy of the sample ship\n"
    "  --sample-path      show where the sample model is\n"
    "  --desktop          as the desktop's menu starts it: without MODEL, the model last\n"
    "                     edited, the first time a copy of the sample ship in\n"
    "                     $XDG_DATA_HOME/facetine/\n"
    "  --record FILE      write the window session to FILE as a headless script\n"
    "  --headless         run without a window, driven by a script\n"
    "  --script FILE|-    the script for --headless (- reads standard input)\n"
    "  --help             show this text\n"
    "  --version          show the version\n"
    "  --                 every argument after it is a file name\n"
    "\n"
    "The window options are also read from $XDG_CONFIG_HOME/facetine/settings.ini\n"
    "(~/.config/facetine/settings.ini), written with the defaults on the first start;\n"
    "the command line wins over it.\n";

namespace {
bool ParseScale(const char* text, int& scale) {
    int value = 0;
    if (!*text) return false;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
        if (value > 16) return false;
    }
    if (value < 1) return false;
    scale = value;
    return true;
}
bool Fail(std::string& reason, const std::string& text) {
    reason = text;
    return false;
}
}  // namespace

bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& reason) {
    options = Options{};
    // --help and --version answer whatever else the line holds.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            options.request = OptionsRequest::Help;
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            options.request = OptionsRequest::Version;
            return true;
        }
        if (std::strcmp(argv[i], "--sample-path") == 0) {
            options.request = OptionsRequest::SamplePath;
            return true;
        }
    }
    bool scriptGiven = false;
    bool modelGiven = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (optionsEnded || arg[0] != '-' || std::strcmp(arg, "-") == 0) {
            if (modelGiven)
                return Fail(reason, std::string("one model file only, got ") + options.model + " and " + arg);
            if (!*arg) return Fail(reason, "the model file name is empty");
            options.model = arg;
            modelGiven = true;
            options.modelGiven = true;
        } else if (std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
        } else if (std::strcmp(arg, "--headless") == 0) {
            options.headless = true;
        } else if (std::strcmp(arg, "--sample") == 0) {
            options.sample = true;
        } else if (std::strcmp(arg, "--desktop") == 0) {
            options.desktop = true;
        } else if (std::strcmp(arg, "--script") == 0) {
            if (!hasValue) return Fail(reason, "--script needs a file name or -");
            options.script = argv[++i];
            scriptGiven = true;
        } else if (std::strcmp(arg, "--record") == 0) {
            if (!hasValue) return Fail(reason, "--record needs a file name");
            options.record = argv[++i];
            if (options.record.empty()) return Fail(reason, "--record needs a file name");
        } else if (std::strcmp(arg, "--scale") == 0) {
            if (!hasValue || !ParseScale(argv[i + 1], options.scale))
                return Fail(reason, "--scale needs a whole number from 1 to 16");
            ++i;
            options.scaleGiven = true;
        } else if (std::strcmp(arg, "--no-aspect") == 0 || std::strcmp(arg, "--aspect") == 0) {
            options.aspect = arg[2] != 'n';
            options.aspectGiven = true;
        } else if (std::strcmp(arg, "--fullscreen") == 0 || std::strcmp(arg, "--windowed") == 0) {
            options.fullscreen = arg[2] == 'f';
            options.fullscreenGiven = true;
        } else if (std::strcmp(arg, "--no-vsync") == 0 || std::strcmp(arg, "--vsync") == 0) {
            options.vsync = arg[2] != 'n';
            options.vsyncGiven = true;
        } else {
            return Fail(reason, std::string("unknown option ") + arg);
        }
    }
    if (options.headless && !scriptGiven) return Fail(reason, "--headless needs --script FILE or --script -");
    if (scriptGiven && !options.headless) return Fail(reason, "--script works only with --headless");
    if (scriptGiven && options.script.empty()) return Fail(reason, "--script needs a file name or -");
    if (options.headless && !options.record.empty()) return Fail(reason, "--record works only in window mode");
    if (options.headless && options.desktop) return Fail(reason, "--desktop works only in window mode");
    return true;
}
