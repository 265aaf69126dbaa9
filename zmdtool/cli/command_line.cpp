#include "zmdtool/cli/command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "zmdtool/formats/decimal_text.h"
#include "zmdtool/render/frame_pattern.h"

using view3d::Vec3f;

const char USAGE_TEXT[] =
    "usage:\n"
    "  zmdtool info MODEL.ZMD\n"
    "  zmdtool export MODEL.ZMD OUT.obj|OUT.glb [--flip-y] [--scale S]\n"
    "  zmdtool import IN OUT.ZMD [--scale S | --fit SIZE] [--centre] [--flip-y]\n"
    "                 [--colour N | --ramp N] [--budget N] [--shade [--light X,Y,Z]]\n"
    "                 [--order back-to-front [--view YAW,PITCH]] [--quad-angle DEGREES]\n"
    "                 [--up y|z|-y|-z] [--timeout SECONDS] [--memory SIZE]\n"
    "  zmdtool render MODEL.ZMD OUT.png [--yaw A] [--pitch A] [--distance D]\n"
    "                 [--origin X,Y,Z] [--background N] [--scale N] [--turntable N]\n"
    "  zmdtool --help | --version\n"
    "\n"
    "import turns the model into the editor's axes, upright and facing its start camera:\n"
    "glTF, FBX and Collada by their own axes, OBJ with y up (as Blender and most tools\n"
    "write it), STL and PLY with z up (Blender's), any format but the first three with\n"
    "--up y|z|-y|-z (-y: the editor's own; the rest stay as they are without it);\n"
    "export to .obj or .glb turns it back into y up (+Y up, the front towards +Z).\n"
    "--flip-y mirrors Y instead, with no turn (a mirror image, kept for scripts).\n"
    "export --scale S multiplies every coordinate on the way out.\n"
    "With --turntable N, OUT.png is a frame name holding one number field, such as\n"
    "spin-%03d.png, and N frames are written, the yaw advancing by 360/N each.\n"
    "import reads OBJ and every format the Open Asset Import Library reads (PLY, STL,\n"
    "OFF, glTF, FBX, 3DS, Collada, ...); a model of more polygons than the budget\n"
    "(at most 1000) is simplified to fit. Without --scale or --fit the model is fitted\n"
    "to the editor's start view (largest extent 220; --scale 1 keeps the size read).\n"
    "Triangles of STL, PLY and glTF files join in pairs into quadrilaterals where\n"
    "their planes differ by at most --quad-angle (default 10 degrees).\n"
    "render without --distance shows the whole model.\n"
    "Every format but OBJ and glTF is read in a separate process that may\n"
    "run --timeout SECONDS (default 30) and take --memory SIZE (default 2G; K, M, G).\n";

namespace {

struct OptionText {
    std::string name;  // without the leading "--"
    std::string value;
    bool hasValue = false;
};

// from_chars refuses a leading '+'; one is allowed here, but not "+-" or "++".
bool ParseWhole(const std::string& text, int64_t* value) {
    const char* end = text.data() + text.size();
    const char* begin = SkipLeadingPlus(text.data(), end);
    if (begin == nullptr) return false;
    const auto result = std::from_chars(begin, end, *value);
    return result.ec == std::errc() && result.ptr == end && begin != end;
}

bool ReadFloat(const OptionText& option, float* out, std::string* error) {
    double value = 0.0;
    if (!ParseDecimal(option.value, &value) || !std::isfinite(static_cast<float>(value))) {
        *error = "--" + option.name + " needs a finite number, not '" + option.value + "'";
        return false;
    }
    *out = static_cast<float>(value);
    return true;
}

bool ReadWhole(const OptionText& option, int64_t low, int64_t high, int64_t* out, std::string* error) {
    int64_t value = 0;
    if (!ParseWhole(option.value, &value) || value < low || value > high) {
        *error = "--" + option.name + " needs a whole number from " + std::to_string(low) + " to " +
                 std::to_string(high) + ", not '" + option.value + "'";
        return false;
    }
    *out = value;
    return true;
}

// count finite numbers separated by commas.
bool ReadNumberList(const std::string& text, size_t count, double* values) {
    std::vector<std::string> parts(1);
    for (const char c : text) {
        if (c == ',') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    if (parts.size() != count) return false;
    for (size_t i = 0; i < count; ++i) {
        if (!ParseDecimal(parts[i], &values[i]) || !std::isfinite(static_cast<float>(values[i]))) return false;
    }
    return true;
}

bool ReadOrigin(const OptionText& option, Vec3f* origin, std::string* error) {
    std::vector<std::string> parts(1);
    for (const char c : option.value) {
        if (c == ',') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    float values[3] = {0.0f, 0.0f, 0.0f};
    bool good = parts.size() == 3;
    for (size_t i = 0; good && i < 3; ++i) {
        double value = 0.0;
        good = ParseDecimal(parts[i], &value) && std::isfinite(static_cast<float>(value));
        values[i] = static_cast<float>(value);
    }
    if (!good) {
        *error = "--origin needs three finite numbers X,Y,Z, not '" + option.value + "'";
        return false;
    }
    *origin = Vec3f{values[0], values[1], values[2]};
    return true;
}

bool ApplyImportOption(const OptionText& option, ImportSettings* settings, std::string* error) {
    if (option.name == "scale") {
        double value = 0.0;
        if (!ParseDecimal(option.value, &value) || !(value > 0.0)) {
            *error = "--scale needs a finite number above 0, not '" + option.value + "'";
            return false;
        }
        settings->scale = value;
        return true;
    }
    if (option.name == "colour") {
        int64_t value = 0;
        if (!ReadWhole(option, 0, 255, &value, error)) return false;
        settings->colour = static_cast<int16_t>(value);
        return true;
    }
    if (option.name == "fit") {
        double value = 0.0;
        if (!ParseDecimal(option.value, &value) || !(value > 0.0) || !std::isfinite(static_cast<float>(value))) {
            *error = "--fit needs a finite number above 0, not '" + option.value + "'";
            return false;
        }
        settings->fit = value;
        return true;
    }
    if (option.name == "budget") {
        int64_t value = 0;
        if (!ReadWhole(option, 1, DEFAULT_BUDGET, &value, error)) return false;
        settings->budget = static_cast<int32_t>(value);
        return true;
    }
    if (option.name == "ramp") {
        int64_t value = 0;
        if (!ReadWhole(option, 0, 3, &value, error)) return false;
        settings->ramp = static_cast<int16_t>(value);
        return true;
    }
    if (option.name == "light") {
        double values[3] = {};
        if (!ReadNumberList(option.value, 3, values) || (values[0] == 0.0 && values[1] == 0.0 && values[2] == 0.0)) {
            *error = "--light needs three finite numbers X,Y,Z, not all 0, not '" + option.value + "'";
            return false;
        }
        for (int a = 0; a < 3; ++a) settings->light[a] = values[a];
        return true;
    }
    if (option.name == "order") {
        if (option.value != "back-to-front" && option.value != "as-read") {
            *error = "--order needs back-to-front or as-read, not '" + option.value + "'";
            return false;
        }
        settings->order = option.value == "back-to-front" ? PolygonOrder::BackToFront : PolygonOrder::AsRead;
        return true;
    }
    if (option.name == "quad-angle") {
        double value = 0.0;
        if (!ParseDecimal(option.value, &value) || !(value >= 0.0) || !(value < 90.0)) {
            *error = "--quad-angle needs a number of degrees from 0 to below 90, not '" + option.value + "'";
            return false;
        }
        settings->quadAngle = value;
        return true;
    }
    if (option.name == "view") {
        double values[2] = {};
        if (!ReadNumberList(option.value, 2, values)) {
            *error = "--view needs two finite numbers YAW,PITCH, not '" + option.value + "'";
            return false;
        }
        settings->viewYaw = static_cast<float>(values[0]);
        settings->viewPitch = static_cast<float>(values[1]);
        return true;
    }
    *error = "import has no option --" + option.name;
    return false;
}

// --timeout and --memory of import: the caged reader's limits.
bool ApplyReaderOption(const OptionText& option, zmdtool::ReaderLimits* limits, std::string* error) {
    if (option.name == "timeout") {
        double value = 0.0;
        if (!ParseDecimal(option.value, &value) || !(value > 0.0) || !(value <= zmdtool::LONGEST_READER_SECONDS)) {
            *error = "--timeout needs a number of seconds above 0 and at most 86400, not '" + option.value + "'";
            return false;
        }
        limits->seconds = value;
        return true;
    }
    uint64_t bytes = 0;
    if (!zmdtool::ParseByteSize(option.value, bytes)) {
        *error = "--memory needs a size above 0 and at most 1T, such as 512M or 2G, not '" + option.value + "'";
        return false;
    }
    limits->bytes = bytes;
    return true;
}

bool ApplyExportOption(const OptionText& option, ExportSettings* settings, std::string* error) {
    double value = 0.0;
    if (option.name != "scale" || !ParseDecimal(option.value, &value) || !(value > 0.0) || !std::isfinite(value)) {
        *error = "--scale needs a finite number above 0, not '" + option.value + "'";
        return false;
    }
    settings->scale = value;
    return true;
}

bool ApplyRenderOption(const OptionText& option, RenderSettings* settings, std::string* error) {
    int64_t whole = 0;
    if (option.name == "yaw") return ReadFloat(option, &settings->yaw, error);
    if (option.name == "pitch") return ReadFloat(option, &settings->pitch, error);
    if (option.name == "distance") {
        if (!ReadFloat(option, &settings->distance, error)) return false;
        if (settings->distance < 0.0f) {
            *error = "--distance needs a number of 0 or more, not '" + option.value + "'";
            return false;
        }
        settings->distanceGiven = true;
        return true;
    }
    if (option.name == "origin") {
        settings->originGiven = true;
        return ReadOrigin(option, &settings->origin, error);
    }
    if (option.name == "background") {
        if (!ReadWhole(option, 0, 4, &whole, error)) return false;
        settings->backgroundIndex = static_cast<int16_t>(whole);
        return true;
    }
    if (option.name == "scale") {
        if (!ReadWhole(option, 1, MAX_RENDER_SCALE, &whole, error)) return false;
        settings->scale = static_cast<int32_t>(whole);
        return true;
    }
    if (option.name == "turntable") {
        if (!ReadWhole(option, 1, MAX_TURNTABLE_FRAMES, &whole, error)) return false;
        settings->turntableFrames = static_cast<int32_t>(whole);
        return true;
    }
    *error = "render has no option --" + option.name;
    return false;
}

// The options of each verb; flags take no value.
struct OptionEntry {
    ToolVerb verb;
    const char* name;
    bool flag;
};
constexpr OptionEntry OPTIONS[] = {
    {ToolVerb::Import, "scale", false},      {ToolVerb::Import, "centre", true},
    {ToolVerb::Import, "flip-y", true},      {ToolVerb::Import, "colour", false},
    {ToolVerb::Import, "fit", false},        {ToolVerb::Import, "budget", false},
    {ToolVerb::Import, "shade", true},       {ToolVerb::Import, "light", false},
    {ToolVerb::Import, "ramp", false},       {ToolVerb::Import, "order", false},
    {ToolVerb::Import, "view", false},       {ToolVerb::Import, "timeout", false},
    {ToolVerb::Import, "memory", false},     {ToolVerb::Import, "up", false},
    {ToolVerb::Import, "quad-angle", false}, {ToolVerb::Export, "flip-y", true},
    {ToolVerb::Export, "scale", false},      {ToolVerb::Render, "yaw", false},
    {ToolVerb::Render, "pitch", false},      {ToolVerb::Render, "distance", false},
    {ToolVerb::Render, "origin", false},     {ToolVerb::Render, "background", false},
    {ToolVerb::Render, "scale", false},      {ToolVerb::Render, "turntable", false},
};

const OptionEntry* FindOption(ToolVerb verb, const std::string& name) {
    for (const OptionEntry& entry : OPTIONS) {
        if (entry.verb == verb && name == entry.name) return &entry;
    }
    return nullptr;
}

// Verbs, their names and the number of file arguments they take.
struct VerbEntry {
    const char* name;
    ToolVerb verb;
    size_t files;
};
constexpr VerbEntry VERBS[] = {
    {"info", ToolVerb::Info, 1},
    {"export", ToolVerb::Export, 2},
    {"import", ToolVerb::Import, 2},
    {"render", ToolVerb::Render, 2},
};

}  // namespace

bool ParseCommandLine(int argc, const char* const* argv, ToolCommand* command, std::string* error) {
    *command = ToolCommand{};
    if (argc < 2) {
        *error = "no command given";
        return false;
    }
    const std::string verbName = argv[1];
    if (verbName == "--help" || verbName == "-h" || verbName == "help") {
        command->verb = ToolVerb::Help;
        return true;
    }
    if (verbName == "--version") {
        command->verb = ToolVerb::Version;
        return true;
    }
    const VerbEntry* entry = nullptr;
    for (const VerbEntry& candidate : VERBS) {
        if (verbName == candidate.name) entry = &candidate;
    }
    if (entry == nullptr) {
        *error = "unknown command '" + verbName + "'";
        return false;
    }
    command->verb = entry->verb;

    std::vector<std::string> files;
    std::vector<std::string> seen;
    bool optionsEnded = false;
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        if (optionsEnded || word.size() < 3 || word.compare(0, 2, "--") != 0) {
            if (word == "--") {
                optionsEnded = true;
                continue;
            }
            files.push_back(word);
            continue;
        }
        OptionText option;
        const size_t equals = word.find('=');
        option.name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        if (equals != std::string::npos) {
            option.value = word.substr(equals + 1);
            option.hasValue = true;
        }
        for (const std::string& name : seen) {
            if (name == option.name) {
                *error = "--" + option.name + " is given more than once";
                return false;
            }
        }
        seen.push_back(option.name);

        const OptionEntry* known = FindOption(command->verb, option.name);
        if (known == nullptr) {
            *error = std::string(entry->name) + " has no option --" + option.name;
            return false;
        }
        if (known->flag) {
            if (option.hasValue) {
                *error = "--" + option.name + " takes no value";
                return false;
            }
            if (option.name == "centre") command->import.centre = true;
            if (option.name == "flip-y") command->import.flipY = true;
            if (option.name == "flip-y") command->exporting.flipY = true;
            if (option.name == "shade") command->import.shade = true;
            continue;
        }
        if (!option.hasValue) {
            if (i + 1 >= argc) {
                *error = "--" + option.name + " needs a value";
                return false;
            }
            option.value = argv[++i];
            option.hasValue = true;
        }
        if (option.name == "up") {
            if (!zmdtool::ParseUpAxis(option.value, command->up)) {
                *error = "--up needs y, z, -y or -z, not '" + option.value + "'";
                return false;
            }
            command->upGiven = true;
            continue;
        }
        const bool reader = option.name == "timeout" || option.name == "memory";
        const bool applied = command->verb == ToolVerb::Export   ? ApplyExportOption(option, &command->exporting, error)
                             : command->verb != ToolVerb::Import ? ApplyRenderOption(option, &command->render, error)
                             : reader                            ? ApplyReaderOption(option, &command->reader, error)
                                                                 : ApplyImportOption(option, &command->import, error);
        if (!applied) return false;
    }

    if (command->verb == ToolVerb::Import) {
        auto given = [&](const char* name) { return std::find(seen.begin(), seen.end(), name) != seen.end(); };
        const std::pair<const char*, const char*> exclusive[] = {{"fit", "scale"}, {"colour", "ramp"}};
        for (const auto& [one, other] : exclusive) {
            if (given(one) && given(other)) {
                *error = std::string("--") + one + " and --" + other + " cannot be used together";
                return false;
            }
        }
        if (given("light") && !given("shade")) {
            *error = "--light needs --shade";
            return false;
        }
        if (given("view") && command->import.order != PolygonOrder::BackToFront) {
            *error = "--view needs --order back-to-front";
            return false;
        }
        // Without a size of its own the model is made as large as the editor's
        // start view shows the sample ship.
        if (!given("fit") && !given("scale")) {
            command->import.fit = zmdtool::START_VIEW_FIT;
            command->import.startViewFit = true;
        }
    }
    if (files.size() != entry->files) {
        *error = std::string(entry->name) + " takes " + (entry->files == 1 ? "one file" : "two files") + ", " +
                 std::to_string(files.size()) + " given";
        return false;
    }
    command->input = files[0];
    if (entry->files == 2) command->output = files[1];
    if (command->verb == ToolVerb::Render && command->render.turntableFrames > 0) {
        if (!CheckFramePattern(command->output, error)) return false;
    }
    return true;
}
