/*
 * Turns the command line and an environment value into a StarmapOptions, and prints nothing
 * itself. One pass over the arguments sets the options and collects the other words; the first of
 * those is the command, and what follows it is checked against what that command takes. Options
 * may stand before or after the command, so whether an option belongs to it can be judged only
 * after the pass. The first problem met ends the reading, with its message in the error field.
 */
#include "starmap/command_line.h"

#include <cctype>

#include "starsift/run/scanner_settings.h"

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
    // The cast matters because tolower is undefined for negative values, which a plain char can
    // hold for bytes above 127.
    for (char& c : s) c = char(std::tolower(uint8_t(c)));
    return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    // The size must be greater, not equal, so a file called just .svg does not count as having the
    // ending.
    return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A whole decimal number from CHART_MIN_SIZE to CHART_MAX_SIZE, or 0.
int32_t ReadSize(const std::string& text) {
    // Five digits at most keep the value within 99999, so the sum cannot overflow. Signs, spaces
    // and fractions give 0 as well, which the caller reports as an error.
    if (text.empty() || text.size() > 5) return 0;
    int32_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + (c - '0');
    }
    return v >= CHART_MIN_SIZE && v <= CHART_MAX_SIZE ? v : 0;
}

}  // namespace

// env_data_dir may be null, which means the variable is not set.
StarmapOptions ReadStarmapOptions(const std::vector<std::string>& args, const char* env_data_dir) {
    StarmapOptions o;
    bool have_data_dir = false, options_ended = false, have_format = false;
    std::string chart_option;  // the first option that belongs to chart
    std::vector<std::string> positional;
    // Returns a copy of the options as read so far with the message set, so a caller has to look
    // at the error before using the other fields.
    const auto fail = [&](const std::string& error) {
        o.error = error;
        return o;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const size_t left = args.size() - i - 1;
        // Words with a single dash, such as -x, count as positional, and so does everything after
        // a lone --. That lets a file name begin with two dashes.
        if (options_ended || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            positional.push_back(arg);
        } else if (arg == "--") {
            options_ended = true;
        } else if (arg == "--help") {
            // Returns at once, so mistakes further along the line are not reported, while those
            // before it already were.
            o.command = StarmapCommand::Help;
            return o;
        } else if (arg == "--version") {
            o.command = StarmapCommand::Version;
            return o;
        } else if (arg == "--data-dir" || arg == "--format" || arg == "--plane") {
            if (left < 1) return fail(arg + " needs a value");
            // The next word is taken as the value whatever it looks like, even if it starts with
            // two dashes.
            const std::string value = args[++i];
            if (arg == "--data-dir") {
                o.data_dir = value;
                have_data_dir = true;
            } else if (arg == "--format") {
                have_format = true;
                if (value == "text") o.format = ListFormat::Text;
                else if (value == "csv") o.format = ListFormat::Csv;
                else if (value == "json") o.format = ListFormat::Json;
                else return fail("--format takes text, csv or json, not " + value);
            } else {
                chart_option = arg;
                if (value == "xz") o.plane = ChartPlane::XZ;
                else if (value == "xy") o.plane = ChartPlane::XY;
                else if (value == "yz") o.plane = ChartPlane::YZ;
                else return fail("--plane takes xz, xy or yz, not " + value);
            }
        } else if (arg == "--box") {
            if (left < 6) return fail("--box needs six values: X Y Z RX RY RZ");
            chart_option = arg;
            // Takes the six words after the option, the end of the range being exclusive; the
            // check on left keeps it within the arguments. With --box at index 1 these are words 2
            // to 7, and i moves to 7 so that the loop goes on at 8. Negative numbers are never
            // examined as options.
            o.box = ReadSettings(std::vector<std::string>(args.begin() + long(i) + 1, args.begin() + long(i) + 7)).box;
            i += 6;
        } else if (arg == "--names") {
            o.names = true;
            chart_option = arg;
        } else if (arg == "--size") {
            if (left < 2) return fail("--size needs a width and a height");
            chart_option = arg;
            o.width = ReadSize(args[i + 1]);
            o.height = ReadSize(args[i + 2]);
            i += 2;
            if (o.width == 0 || o.height == 0)
                return fail("--size takes two whole numbers from " + std::to_string(CHART_MIN_SIZE) + " to " +
                            std::to_string(CHART_MAX_SIZE));
        } else {
            return fail("unknown option " + arg);
        }
    }
    // The flag decides, not the text, so an empty --data-dir value still wins over the
    // environment.
    if (!have_data_dir && env_data_dir) o.data_dir = env_data_dir;
    if (positional.empty()) return fail("a command is needed: list, check or chart");
    const std::string& command = positional[0];
    const size_t operands = positional.size() - 1;
    if (command == "list") o.command = StarmapCommand::List;
    else if (command == "check") o.command = StarmapCommand::Check;
    else if (command == "chart") o.command = StarmapCommand::Chart;
    else return fail("unknown command " + command);
    // A separate flag is needed because --format text may leave the format at the value it would
    // have anyway, and the option must still be refused for other commands.
    if (have_format && o.command != StarmapCommand::List) return fail("--format belongs to list");
    if (!chart_option.empty() && o.command != StarmapCommand::Chart) return fail(chart_option + " belongs to chart");
    // From here on list and check are finished; only chart takes a file name.
    if (o.command != StarmapCommand::Chart) {
        if (operands > 0) return fail(command + " takes no file: " + positional[1]);
        return o;
    }
    if (operands != 1) return fail("chart needs one picture file: OUT.svg, OUT.png or OUT.html");
    o.out = positional[1];
    // The lowered copy serves only to compare endings, so Map.SVG is accepted and o.out keeps its
    // spelling for opening the file.
    const std::string lower = Lower(o.out);
    if (EndsWith(lower, ".svg")) o.chart_format = ChartFormat::Svg;
    else if (EndsWith(lower, ".png")) o.chart_format = ChartFormat::Png;
    else if (EndsWith(lower, ".html") || EndsWith(lower, ".htm")) o.chart_format = ChartFormat::Html;
    else return fail("the chart's file name ends in .svg, .png or .html: " + o.out);
    return o;
}
