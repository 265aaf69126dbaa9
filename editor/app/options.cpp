/*
 * Turns the command line into an Options value and builds the help text, both from one table of
 * options. ParseOptions has the shared reader sort the arguments by that table into an answering
 * option, found options and plain words. It handles them in that order, and checks last which
 * options may stand together. A refusal comes back as false with a reason, which the caller
 * prints.
 */
#include "editor/app/options.h"

#include <cstdint>
#include <vector>

#include "options/option_table.h"

namespace facetine {

const char* const USAGE =
    "usage: facetine [--headless --script FILE|-] [--record FILE] [--scale N] [--no-aspect|--aspect] "
    "[--fullscreen|--windowed] [--no-vsync|--vsync] [--sample] [--desktop] [MODEL]";

// What --help shows around the option list, which comes from the table below.
const char* const HELP_HEAD =
    "usage: facetine [options] [MODEL]\n"
    "       facetine --headless --script FILE|- [MODEL]\n"
    "\n"
    "Edits the polygon model MODEL (default: FACETINE.ZMD in the current folder; a file\n"
    "that is not there yet starts as an empty model). Shift+Enter saves it, q quits.\n"
    "Ending a window with unsaved changes keeps them in MODEL.unsaved beside it.\n"
    "\n";
const char* const HELP_TAIL =
    "\n"
    "The window options are also read from $XDG_CONFIG_HOME/facetine/settings.ini\n"
    "(~/.config/facetine/settings.ini), written with the defaults on the first start;\n"
    "the command line wins over it.\n";

namespace {

// Ties a table row to its handling in ParseOptions. Spellings that mean the same share an id, as
// --help and -h do, while opposites such as --aspect and --no-aspect have one each. A new option
// needs a row and a case: an id without a case falls to the switch's default and changes nothing.
enum OptionId : int32_t {
    HELP_OPTION,
    VERSION,
    SAMPLE_PATH,
    SCALE,
    NO_ASPECT,
    ASPECT,
    FULLSCREEN,
    WINDOWED,
    NO_VSYNC,
    VSYNC,
    SAMPLE,
    DESKTOP,
    RECORD,
    HEADLESS,
    SCRIPT,
    END,
};

// clang-format off
const options::Option TABLE[] = {
    {"--scale", SCALE, 1, "N", "window scale, a whole number from 1 to 16 (default 3)",
     "--scale needs a whole number from 1 to 16", false},
    {"--no-aspect", NO_ASPECT, 0, "", "square pixels instead of the 4:3 correction (--aspect: with it)", "", false},
    {"--aspect", ASPECT, 0, "", "", "", false},
    {"--fullscreen", FULLSCREEN, 0, "", "start in full screen (Alt+Enter toggles it; --windowed: not)", "", false},
    {"--windowed", WINDOWED, 0, "", "", "", false},
    {"--no-vsync", NO_VSYNC, 0, "", "do not wait for the display's refresh (--vsync: wait)", "", false},
    {"--vsync", VSYNC, 0, "", "", "", false},
    {"--sample", SAMPLE, 0, "", "a MODEL that is not there yet starts as a copy of the sample ship", "", false},
    {"--sample-path", SAMPLE_PATH, 0, "", "show where the sample model is", "", true},
    {"--desktop", DESKTOP, 0, "", "as the desktop starts it: no MODEL opens the model last edited", "", false},
    {"--record", RECORD, 1, "FILE", "write the window session to FILE as a headless script",
     "--record needs a file name", false},
    {"--headless", HEADLESS, 0, "", "run without a window, driven by a script", "", false},
    {"--script", SCRIPT, 1, "FILE|-", "the script for --headless (- reads standard input)",
     "--script needs a file name or -", false},
    {"--help", HELP_OPTION, 0, "", "show this text", "", true},
    {"-h", HELP_OPTION, 0, "", "", "", true},
    {"--version", VERSION, 0, "", "show the version", "", true},
    {"--", END, 0, "", "every argument after it is a file name", "", false},
};
// clang-format on

constexpr size_t HELP_COLUMN = 21;

// Sets the reason and returns false, so that a check can refuse in a single return statement.
bool Fail(std::string& reason, const std::string& text) {
    reason = text;
    return false;
}

}  // namespace

// A view of the table itself, not a copy; the table is static, so the view holds for the whole
// run.
std::span<const options::Option> FacetineOptionTable() { return TABLE; }

std::string HelpText() { return HELP_HEAD + options::OptionList(TABLE, HELP_COLUMN) + HELP_TAIL; }

// options is reset first and filled step by step, so after false it may be half filled and only
// reason is of use.
bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& reason) {
    options = Options{};
    // Leaves out the program name: with argc 3 the list holds argv[1] and argv[2]. With argc 0
    // both ends are argv, which gives an empty list instead of a range that starts past its end.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    options::Rules rules;
    rules.singleDash = true;  // "-x" is an unknown option, "-" a model file
    options::Arguments read;
    if (!options::ReadArguments(TABLE, args, rules, read, reason)) return false;
    // An answer ends the parsing here, before the checks on combinations, so asking for help
    // beside --headless does not also demand a script.
    if (read.answer != nullptr) {
        options.request = read.answer->id == VERSION       ? OptionsRequest::Version
                          : read.answer->id == SAMPLE_PATH ? OptionsRequest::SamplePath
                                                           : OptionsRequest::Help;
        return true;
    }
    // Tells a script that was not given from one given as an empty string; the two are refused
    // with different messages below.
    bool scriptGiven = false;
    for (const options::Found& found : read.options) {
        // Options that take no argument have no values, so value is empty for them and only the
        // cases with an argument read it.
        const std::string value = found.values.empty() ? std::string() : found.values[0];
        switch (found.id) {
            case HEADLESS: options.headless = true; break;
            case SAMPLE: options.sample = true; break;
            case DESKTOP: options.desktop = true; break;
            case SCRIPT:
                options.script = value;
                scriptGiven = true;
                break;
            case RECORD:
                options.record = value;
                if (options.record.empty()) return Fail(reason, "--record needs a file name");
                break;
            case SCALE: {
                int64_t scale = 0;
                // The limits also make the narrowing to int below lossless.
                if (!options::ReadWholeNumber(value, 1, 16, scale))
                    return Fail(reason, "--scale needs a whole number from 1 to 16");
                options.scale = static_cast<int>(scale);
                options.scaleGiven = true;
                break;
            }
            // Either spelling sets both fields, so the later one found wins: --no-aspect and then
            // --aspect leaves aspect true. aspectGiven records that a choice was made even when it
            // equals the default. The two pairs below work the same way.
            case NO_ASPECT:
            case ASPECT:
                options.aspect = found.id == ASPECT;
                options.aspectGiven = true;
                break;
            case FULLSCREEN:
            case WINDOWED:
                options.fullscreen = found.id == FULLSCREEN;
                options.fullscreenGiven = true;
                break;
            case NO_VSYNC:
            case VSYNC:
                options.vsync = found.id == VSYNC;
                options.vsyncGiven = true;
                break;
            default: break;
        }
    }
    // A flag is needed because options.model can hold a default name before any word is read. With
    // the words a.zmd and b.zmd, the second pass refuses and names both.
    bool modelGiven = false;
    for (const std::string& word : read.words) {
        if (modelGiven) return Fail(reason, "one model file only, got " + options.model + " and " + word);
        if (word.empty()) return Fail(reason, "the model file name is empty");
        options.model = word;
        modelGiven = true;
        options.modelGiven = true;
    }
    // These checks wait until everything is read, so the order of the options does not matter:
    // --script may come before --headless.
    if (options.headless && !scriptGiven) return Fail(reason, "--headless needs --script FILE or --script -");
    if (scriptGiven && !options.headless) return Fail(reason, "--script works only with --headless");
    if (scriptGiven && options.script.empty()) return Fail(reason, "--script needs a file name or -");
    if (options.headless && !options.record.empty()) return Fail(reason, "--record works only in window mode");
    if (options.headless && options.desktop) return Fail(reason, "--desktop works only in window mode");
    return true;
}

}  // namespace facetine
