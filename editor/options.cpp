/*
 * Turns argv into Options in one pass from left to right, then checks the combinations that need
 * the whole command line. The first fault ends the work: the reason goes into error, the result is
 * false, and options keeps whatever was set by then. Each window option sets its value together
 * with a Given flag, so a choice equal to the default still counts as given.
 */
#include "editor/options.h"

#include <cstring>

const char* const USAGE =
    "usage: facetine [--headless --script FILE|-] [--record FILE] [--scale N] [--no-aspect] "
    "[--fullscreen] [--no-vsync]";

namespace {
// Takes digits only, so a sign, a blank or an empty text fails. The limit is checked after each
// digit: value is at most 16 before the next one, so it never passes 169 and cannot overflow. "08"
// gives 8. scale is written only on success.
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
bool Fail(std::string& error, const std::string& reason) {
    error = reason;
    return false;
}
}  // namespace

bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error) {
    options = Options{};
    bool scriptGiven = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(arg, "--headless") == 0) {
            options.headless = true;
        } else if (std::strcmp(arg, "--script") == 0) {
            if (!hasValue) return Fail(error, "--script needs a file name or -");
            options.script = argv[++i];
            scriptGiven = true;
        } else if (std::strcmp(arg, "--record") == 0) {
            if (!hasValue) return Fail(error, "--record needs a file name");
            options.record = argv[++i];
            if (options.record.empty()) return Fail(error, "--record needs a file name");
        } else if (std::strcmp(arg, "--scale") == 0) {
            if (!hasValue || !ParseScale(argv[i + 1], options.scale))
                return Fail(error, "--scale needs a whole number from 1 to 16");
            ++i;
            options.scaleGiven = true;
        } else if (std::strcmp(arg, "--no-aspect") == 0 || std::strcmp(arg, "--aspect") == 0) {
            // arg[2] is the letter after the two dashes: 'n' of --no-aspect gives false, 'a' of
            // --aspect gives true. Of two such options the later one wins.
            options.aspect = arg[2] != 'n';
            options.aspectGiven = true;
        } else if (std::strcmp(arg, "--fullscreen") == 0 || std::strcmp(arg, "--windowed") == 0) {
            options.fullscreen = arg[2] == 'f';
            options.fullscreenGiven = true;
        } else if (std::strcmp(arg, "--no-vsync") == 0 || std::strcmp(arg, "--vsync") == 0) {
            options.vsync = arg[2] != 'n';
            options.vsyncGiven = true;
        } else {
            return Fail(error, std::string("unknown option ") + arg);
        }
    }
    // Checked after the loop, so --script may stand before or after --headless.
    if (options.headless && !scriptGiven) return Fail(error, "--headless needs --script FILE or --script -");
    if (scriptGiven && !options.headless) return Fail(error, "--script works only with --headless");
    if (scriptGiven && options.script.empty()) return Fail(error, "--script needs a file name or -");
    if (options.headless && !options.record.empty()) return Fail(error, "--record works only in window mode");
    return true;
}
