/*
 * Turns the text of the settings file into a WindowSettings and back, and merges the result into
 * the command line's Options. The parser walks the text line by line, cuts the comment, trims, and
 * then treats what is left as a heading or as a key with its value. Whether the [window] heading
 * is in force carries over from line to line, and a bad line adds a problem without ending the
 * walk. The helpers return views into the caller's text, so that text must outlive them.
 */
#include "editor/app/window_settings.h"

#include <string_view>

namespace facetine {

namespace {
// Dropping "\r" as well lets files with Windows line ends read the same; text of blanks alone
// gives an empty view.
std::string_view Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The line without a comment: "#" or ";" at the start or after a blank.
std::string_view WithoutComment(std::string_view line) {
    // A mark right after another character stays part of the value, so "5 # five" gives 5 but
    // "5#five" is kept whole and refused as a scale.
    for (size_t i = 0; i < line.size(); ++i)
        if ((line[i] == '#' || line[i] == ';') && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    return line;
}

// Words match exactly, so "True" is refused. On a match the comma expression stores the value and
// then returns true, even for "no"; on a refusal result is left alone.
bool ParseSwitch(std::string_view value, bool& result) {
    for (std::string_view yes : {"true", "yes", "on", "1"})
        if (value == yes) return result = true, true;
    for (std::string_view no : {"false", "no", "off", "0"})
        if (value == no) return result = false, true;
    return false;
}

bool ParseScale(std::string_view value, int& result) {
    // Two digits at most keeps the sum below from overflowing; "07" passes as 7, while "016" is
    // refused for its length.
    if (value.empty() || value.size() > 2) return false;
    int scale = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return false;
        scale = scale * 10 + (c - '0');
    }
    if (scale < 1 || scale > 16) return false;
    result = scale;
    return true;
}
}  // namespace

WindowSettings ParseWindowSettings(const std::string& text, std::vector<SettingsProblem>& problems) {
    WindowSettings settings;
    bool inWindow = false;
    int32_t number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view raw(text.data() + start, end - start);
        // Steps past the newline. With no newline at the end, start becomes size + 1 and the loop
        // stops; a final newline adds no extra line.
        start = end + 1;
        // Counted before any continue, so blank and comment lines keep the reported numbers in
        // step with the file.
        ++number;
        const std::string_view line = Trim(WithoutComment(raw));
        if (line.empty()) continue;
        auto problem = [&](std::string reason) { problems.push_back({number, std::move(reason)}); };
        if (line.front() == '[') {
            if (line.back() != ']') {
                problem("a heading needs a closing ]");
                // Keys after a broken heading are reported as outside, not applied to the section
                // before it.
                inWindow = false;
            } else {
                // A line that starts with [ and ends with ] has at least two characters, so size()
                // - 2 cannot wrap; "[]" gives an empty, unknown name.
                const std::string_view name = Trim(line.substr(1, line.size() - 2));
                inWindow = name == "window";
                if (!inWindow) problem("unknown heading [" + std::string(name) + "] (the settings are under [window])");
            }
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            problem("expected key = value");
            continue;
        }
        const std::string key(Trim(line.substr(0, equals)));
        const std::string_view value = Trim(line.substr(equals + 1));
        if (!inWindow) {
            problem("\"" + key + "\" is outside the [window] heading");
            continue;
        }
        bool ok = true;
        // The parsers write to settings only on success, so a refused value keeps the earlier one,
        // and of two good lines for one key the later wins.
        if (key == "scale") ok = ParseScale(value, settings.scale);
        else if (key == "aspect") ok = ParseSwitch(value, settings.aspect);
        else if (key == "fullscreen") ok = ParseSwitch(value, settings.fullscreen);
        else if (key == "vsync") ok = ParseSwitch(value, settings.vsync);
        else {
            problem("unknown key \"" + key + "\" (scale, aspect, fullscreen or vsync)");
            continue;
        }
        if (!ok) {
            problem(key == "scale" ? "scale needs a whole number from 1 to 16, not \"" + std::string(value) + "\""
                                   : key + " needs true or false, not \"" + std::string(value) + "\"");
        }
    }
    return settings;
}

// The output must stay readable by ParseWindowSettings: explanations start with "#", and the keys
// follow the [window] heading.
std::string WindowSettingsText(const WindowSettings& settings) {
    auto yesNo = [](bool on) { return on ? "true" : "false"; };
    std::string text;
    text += "# FACETINE's window settings. An option on the command line wins over these.\n";
    text += "[window]\n";
    text += "# Each frame pixel shown this many times, 1 to 16 (--scale N).\n";
    text += "scale = " + std::to_string(settings.scale) + "\n";
    text += "# 4:3 correction of the 320 x 200 frame; false for square pixels (--no-aspect).\n";
    text += std::string("aspect = ") + yesNo(settings.aspect) + "\n";
    text += "# Start on the full screen (--fullscreen); Alt+Enter toggles it.\n";
    text += std::string("fullscreen = ") + yesNo(settings.fullscreen) + "\n";
    text += "# Wait for the screen's refresh (--no-vsync turns it off).\n";
    text += std::string("vsync = ") + yesNo(settings.vsync) + "\n";
    return text;
}

void ApplyWindowSettings(const WindowSettings& settings, Options& options) {
    // The Given flags decide, not the values, so an option that repeats a default, such as --scale
    // 3, still beats the file.
    if (!options.scaleGiven) options.scale = settings.scale;
    if (!options.aspectGiven) options.aspect = settings.aspect;
    if (!options.fullscreenGiven) options.fullscreen = settings.fullscreen;
    if (!options.vsyncGiven) options.vsync = settings.vsync;
}

}  // namespace facetine
