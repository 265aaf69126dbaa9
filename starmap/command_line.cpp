/*
 * Turns the argument list into a StarmapOptions, or into an error text for the user. ReadArguments
 * splits the list by TABLE into options and plain words; the switch then reads the values of each
 * option, and only afterwards is the command word looked at, because options may stand before it.
 * The checks that an option suits its command therefore come at the end, followed by the chart's
 * file name, whose ending picks the picture format. The first problem found ends the reading.
 */
#include "starmap/command_line.h"

#include <cctype>

#include "options/option_table.h"

#include "starsift/run/scanner_settings.h"

using starsift::ReadSettings;

namespace starmap {

// Written out by hand and not built from TABLE, so a new or changed option has to be entered in
// both.
const char* const STARMAP_USAGE =
    "usage: starmap [--data-dir DIR] list [--format text|csv|json]\n"
    "       starmap [--data-dir DIR] check\n"
    "       starmap [--data-dir DIR] chart OUT.svg|OUT.png|OUT.html [--plane xz|xy|yz]\n"
    "               [--box X Y Z RX RY RZ] [--names] [--size W H]\n"
    "       starmap --help | --version\n"
    "\n"
    "Reads STARMAP.BIN, STARMAP2.BIN and STARMAP.TXT in the data folder (--data-dir DIR,\n"
    "else QUORIN_DATA_DIR, else the current folder) and never writes them.\n"
    "  list   every record of STARMAP.BIN with the state of its slot and line\n"
    "         (positions as the result files hold them, Y in the search's sense)\n"
    "  check  one line per problem where the result files are not in step;\n"
    "         exit status 0 when they are, 1 when not\n"
    "  chart  the found stars projected on a plane (first axis to the right, second\n"
    "         up, Y as the command line gives it); --box outlines a scanned box given\n"
    "         as STARSIFT's first six arguments; --names writes names where they fit\n"
    "Exit status 1 also when a file cannot be read or written, 2 for a command line\n"
    "it cannot use.\n";

namespace {

std::string Lower(std::string s) {
    // The cast is needed because tolower is undefined for negative values, which bytes of 0x80 and
    // up are where char is signed.
    for (char& c : s) c = char(std::tolower(uint8_t(c)));
    return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    // The strict comparison asks for at least one character before the ending, so a file named
    // just .svg does not count as having it.
    return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A whole decimal number from CHART_MIN_SIZE to CHART_MAX_SIZE (at most five
// digits), or 0.
int32_t ReadSize(const std::string& text) {
    int64_t v = 0;
    // The length is tested first, so a longer text is turned down without being read, and what
    // passes fits easily in 32 bits.
    if (text.size() > 5 || !options::ReadWholeNumber(text, CHART_MIN_SIZE, CHART_MAX_SIZE, v)) return 0;
    return static_cast<int32_t>(v);
}

}  // namespace

namespace {

// These ids tie the rows of TABLE to the cases in ReadStarmapOptions. The third field of a row is
// the number of values the option takes, which the cases count on when they index values, so the
// two have to agree.
enum OptionId : int32_t { HELP, VERSION, DATA_DIR, FORMAT, PLANE, BOX, NAMES, SIZE, END };

// clang-format off
const options::Option TABLE[] = {
    {"--data-dir", DATA_DIR, 1, "DIR", "the folder of the star-map files", "", false},
    {"--format", FORMAT, 1, "text|csv|json", "list: the form of the list", "", false},
    {"--plane", PLANE, 1, "xz|xy|yz", "chart: the plane the stars are projected on", "", false},
    {"--box", BOX, 6, "X Y Z RX RY RZ", "chart: outline a scanned box", "--box needs six values: X Y Z RX RY RZ", false},
    {"--names", NAMES, 0, "", "chart: write the names where they fit", "", false},
    {"--size", SIZE, 2, "W H", "chart: the picture's size", "--size needs a width and a height", false},
    {"--help", HELP, 0, "", "show the usage", "", true},
    {"--version", VERSION, 0, "", "show the version", "", true},
    {"--", END, 0, "", "every argument after it is a command or a file", "", false},
};
// clang-format on

}  // namespace

// The span points into the static table and stays valid for as long as the program runs.
std::span<const options::Option> StarmapOptionTable() { return TABLE; }

// The first plain word is taken as the command, so args must not include the program's name.
// env_data_dir may be null.
StarmapOptions ReadStarmapOptions(const std::vector<std::string>& args, const char* env_data_dir) {
    StarmapOptions o;
    bool have_data_dir = false, have_format = false;
    std::string chart_option;  // the latest option that belongs to chart
    // Returns a copy of o with the error set. Options read before the problem keep their values in
    // it, so a caller has to look at error before using the rest.
    const auto fail = [&](const std::string& error) {
        o.error = error;
        return o;
    };
    options::Arguments read;
    // In order: an option the line cannot use before --help is told as such.
    if (!options::ReadArguments(TABLE, args, options::Rules{false, false}, read, o.error)) return o;
    // Help and version return here, ahead of the demand for a command, so that --help works alone.
    if (read.answer != nullptr) {
        o.command = read.answer->id == HELP ? StarmapCommand::Help : StarmapCommand::Version;
        return o;
    }
    for (const options::Found& found : read.options) {
        const std::string arg(found.name);
        switch (found.id) {
            case DATA_DIR:
                o.data_dir = found.values[0];
                // Remembered apart from the value, so that the option wins over the environment
                // whatever folder it names.
                have_data_dir = true;
                break;
            case FORMAT: {
                const std::string& value = found.values[0];
                // o.format has a value even when the option is not given, so this flag is what
                // later tells that --format was used with another command.
                have_format = true;
                if (value == "text") o.format = ListFormat::Text;
                else if (value == "csv") o.format = ListFormat::Csv;
                else if (value == "json") o.format = ListFormat::Json;
                else return fail("--format takes text, csv or json, not " + value);
                break;
            }
            case PLANE: {
                const std::string& value = found.values[0];
                chart_option = arg;
                if (value == "xz") o.plane = ChartPlane::XZ;
                else if (value == "xy") o.plane = ChartPlane::XY;
                else if (value == "yz") o.plane = ChartPlane::YZ;
                else return fail("--plane takes xz, xy or yz, not " + value);
                break;
            }
            case BOX:
                chart_option = arg;
                // Reads the six values with STARSIFT's own settings reader, so a box means the
                // same here as there; only the box of the result is kept.
                o.box = ReadSettings(found.values).box;
                break;
            case NAMES:
                o.names = true;
                chart_option = arg;
                break;
            case SIZE:
                chart_option = arg;
                // ReadSize gives 0 for a text it cannot use, so one test and one message cover
                // both numbers: 800 with 60x is refused as a pair.
                o.width = ReadSize(found.values[0]);
                o.height = ReadSize(found.values[1]);
                if (o.width == 0 || o.height == 0)
                    return fail("--size takes two whole numbers from " + std::to_string(CHART_MIN_SIZE) + " to " +
                                std::to_string(CHART_MAX_SIZE));
                break;
            default: break;
        }
    }
    const std::vector<std::string>& positional = read.words;
    if (!have_data_dir && env_data_dir) o.data_dir = env_data_dir;
    if (positional.empty()) return fail("a command is needed: list, check or chart");
    const std::string& command = positional[0];
    // Cannot wrap below zero, since an empty list has returned above.
    const size_t operands = positional.size() - 1;
    if (command == "list") o.command = StarmapCommand::List;
    else if (command == "check") o.command = StarmapCommand::Check;
    else if (command == "chart") o.command = StarmapCommand::Chart;
    else return fail("unknown command " + command);
    if (have_format && o.command != StarmapCommand::List) return fail("--format belongs to list");
    // Names the latest chart option given: list --names --plane xy is answered with "--plane
    // belongs to chart".
    if (!chart_option.empty() && o.command != StarmapCommand::Chart) return fail(chart_option + " belongs to chart");
    if (o.command != StarmapCommand::Chart) {
        if (operands > 0) return fail(command + " takes no file: " + positional[1]);
        return o;
    }
    if (operands != 1) return fail("chart needs one picture file: OUT.svg, OUT.png or OUT.html");
    o.out = positional[1];
    // The lower-case copy serves only to compare endings, so Map.SVG is accepted and o.out keeps
    // the spelling the user typed.
    const std::string lower = Lower(o.out);
    if (EndsWith(lower, ".svg")) o.chart_format = ChartFormat::Svg;
    else if (EndsWith(lower, ".png")) o.chart_format = ChartFormat::Png;
    else if (EndsWith(lower, ".html") || EndsWith(lower, ".htm")) o.chart_format = ChartFormat::Html;
    else return fail("the chart's file name ends in .svg, .png or .html: " + o.out);
    return o;
}

}  // namespace starmap
