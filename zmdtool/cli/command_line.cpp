/*
 * Turns the program's arguments into a ToolCommand, or into false and one line that says what is
 * wrong. The verb is looked up first and picks the option table that the shared reader works with;
 * each option found is then checked and stored by the function for that verb. Rules between
 * options and the number of files come last, once everything has been read. The option tables
 * serve a second time, handed out whole by ZmdtoolOptionTables.
 */
#include "zmdtool/cli/command_line.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "options/option_table.h"
#include "zmdtool/render/frame_pattern.h"

using view3d::Vec3f;

namespace zmdtool {

// The numbers in this text are typed by hand and not built from constants such as DEFAULT_BUDGET
// or START_VIEW_FIT, so a change to a limit or a default has to be made here as well.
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

// One option as the Apply functions take it. A flag has no value: hasValue is false and value
// stays empty.
struct OptionText {
    std::string name;  // without the leading "--"
    std::string value;
    bool hasValue = false;
};

// A finite decimal number, all of the text, one leading '+' allowed.
bool ParseDecimal(const std::string& text, double& value) { return options::ReadFiniteNumber(text, value); }

// The text is read as a double and must stay finite as a float too: 1e39 is a finite double but
// too large for a float, so it is refused. On failure out keeps its old value.
bool ReadFloat(const OptionText& option, float& out, std::string& reason) {
    double value = 0.0;
    if (!ParseDecimal(option.value, value) || !std::isfinite(static_cast<float>(value))) {
        reason = "--" + option.name + " needs a finite number, not '" + option.value + "'";
        return false;
    }
    out = static_cast<float>(value);
    return true;
}

// The callers narrow the result to int16_t or int32_t without a further check. The range they pass
// is what keeps that lossless, so look at the target type before widening one. On failure out is
// not written.
bool ReadWhole(const OptionText& option, int64_t low, int64_t high, int64_t& out, std::string& reason) {
    int64_t value = 0;
    if (!options::ReadWholeNumber(option.value, low, high, value, true)) {
        reason = "--" + option.name + " needs a whole number from " + std::to_string(low) + " to " +
                 std::to_string(high) + ", not '" + option.value + "'";
        return false;
    }
    out = value;
    return true;
}

// count finite numbers separated by commas.
bool ReadNumberList(const std::string& text, size_t count, double* values) {
    // Starting with one empty part makes n commas give n + 1 parts, and empty ones are kept:
    // "1,,2" becomes "1", "" and "2", so a missing number is not silently skipped.
    std::vector<std::string> parts(1);
    for (const char c : text) {
        if (c == ',') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    // This must come before the loop, which indexes both parts and the caller's array up to count.
    if (parts.size() != count) return false;
    for (size_t i = 0; i < count; ++i) {
        // A later bad number leaves the earlier ones already stored, so callers read into a local
        // array and copy it to the settings only on success.
        if (!ParseDecimal(parts[i], values[i]) || !std::isfinite(static_cast<float>(values[i]))) return false;
    }
    return true;
}

// Splits at commas as ReadNumberList does, but gathers floats, and writes origin only when all
// three numbers are good.
bool ReadOrigin(const OptionText& option, Vec3f& origin, std::string& reason) {
    std::vector<std::string> parts(1);
    for (const char c : option.value) {
        if (c == ',') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    float values[3] = {0.0f, 0.0f, 0.0f};
    // Standing in the loop condition, this keeps parts from being indexed when there are not
    // exactly three, and stops at the first bad number.
    bool good = parts.size() == 3;
    for (size_t i = 0; good && i < 3; ++i) {
        double value = 0.0;
        good = ParseDecimal(parts[i], value) && std::isfinite(static_cast<float>(value));
        values[i] = static_cast<float>(value);
    }
    if (!good) {
        reason = "--origin needs three finite numbers X,Y,Z, not '" + option.value + "'";
        return false;
    }
    origin = Vec3f{values[0], values[1], values[2]};
    return true;
}

// Stores one import option that carries a value. Each branch checks first and assigns afterwards,
// so a refused value never reaches the settings. The flags, --up and the reader's limits do not
// come here; ParseCommandLine sorts them out beforehand.
bool ApplyImportOption(const OptionText& option, ImportSettings& settings, std::string& reason) {
    if (option.name == "scale") {
        double value = 0.0;
        // Written as a negated comparison, the test would turn away a NaN as well, which value <=
        // 0.0 would let through.
        if (!ParseDecimal(option.value, value) || !(value > 0.0)) {
            reason = "--scale needs a finite number above 0, not '" + option.value + "'";
            return false;
        }
        settings.scale = value;
        return true;
    }
    if (option.name == "colour") {
        int64_t value = 0;
        if (!ReadWhole(option, 0, 255, value, reason)) return false;
        settings.colour = static_cast<int16_t>(value);
        return true;
    }
    if (option.name == "fit") {
        double value = 0.0;
        // The size must also be finite as a float, although it is stored as a double.
        if (!ParseDecimal(option.value, value) || !(value > 0.0) || !std::isfinite(static_cast<float>(value))) {
            reason = "--fit needs a finite number above 0, not '" + option.value + "'";
            return false;
        }
        settings.fit = value;
        return true;
    }
    if (option.name == "budget") {
        int64_t value = 0;
        // DEFAULT_BUDGET is the upper end of the range, so the option can lower the budget but
        // never raise it above that constant.
        if (!ReadWhole(option, 1, DEFAULT_BUDGET, value, reason)) return false;
        settings.budget = static_cast<int32_t>(value);
        return true;
    }
    if (option.name == "ramp") {
        int64_t value = 0;
        if (!ReadWhole(option, 0, 3, value, reason)) return false;
        settings.ramp = static_cast<int16_t>(value);
        return true;
    }
    if (option.name == "light") {
        double values[3] = {};
        // A light at 0,0,0 has no direction. The zero test runs only after the list was read in
        // full, so it never judges half-filled values.
        if (!ReadNumberList(option.value, 3, values) || (values[0] == 0.0 && values[1] == 0.0 && values[2] == 0.0)) {
            reason = "--light needs three finite numbers X,Y,Z, not all 0, not '" + option.value + "'";
            return false;
        }
        for (int a = 0; a < 3; ++a) settings.light[a] = values[a];
        return true;
    }
    if (option.name == "order") {
        // Only these two spellings get past, which is why the choice below can treat anything but
        // back-to-front as as-read.
        if (option.value != "back-to-front" && option.value != "as-read") {
            reason = "--order needs back-to-front or as-read, not '" + option.value + "'";
            return false;
        }
        settings.order = option.value == "back-to-front" ? PolygonOrder::BackToFront : PolygonOrder::AsRead;
        return true;
    }
    if (option.name == "quad-angle") {
        double value = 0.0;
        // Zero is allowed and 90 is not: 0 and 89.9 pass, 90 and -1 are refused.
        if (!ParseDecimal(option.value, value) || !(value >= 0.0) || !(value < 90.0)) {
            reason = "--quad-angle needs a number of degrees from 0 to below 90, not '" + option.value + "'";
            return false;
        }
        settings.quadAngle = value;
        return true;
    }
    if (option.name == "view") {
        double values[2] = {};
        if (!ReadNumberList(option.value, 2, values)) {
            reason = "--view needs two finite numbers YAW,PITCH, not '" + option.value + "'";
            return false;
        }
        // ReadNumberList has already made sure that both numbers are finite as floats, so these
        // casts cannot give infinity.
        settings.viewYaw = static_cast<float>(values[0]);
        settings.viewPitch = static_cast<float>(values[1]);
        return true;
    }
    // Reached when a row of IMPORT_OPTIONS has no branch above, so a new option with a value needs
    // both the row and a branch.
    reason = "import has no option --" + option.name;
    return false;
}

// --timeout and --memory of import: the caged reader's limits.
bool ApplyReaderOption(const OptionText& option, zmdtool::ReaderLimits& limits, std::string& reason) {
    // ParseCommandLine sends only --timeout and --memory here, so whatever is not the timeout is
    // read as the memory size.
    if (option.name == "timeout") {
        double value = 0.0;
        // The limit is a constant but the message spells out 86400, so the two have to be changed
        // together.
        if (!ParseDecimal(option.value, value) || !(value > 0.0) || !(value <= zmdtool::LONGEST_READER_SECONDS)) {
            reason = "--timeout needs a number of seconds above 0 and at most 86400, not '" + option.value + "'";
            return false;
        }
        limits.seconds = value;
        return true;
    }
    uint64_t bytes = 0;
    if (!zmdtool::ParseByteSize(option.value, bytes)) {
        reason = "--memory needs a size above 0 and at most 1T, such as 512M or 2G, not '" + option.value + "'";
        return false;
    }
    limits.bytes = bytes;
    return true;
}

// Export's table holds only --flip-y and --scale, and the first is dealt with in ParseCommandLine,
// so the value seen here is the scale.
bool ApplyExportOption(const OptionText& option, ExportSettings& settings, std::string& reason) {
    double value = 0.0;
    if (option.name != "scale" || !ParseDecimal(option.value, value) || !(value > 0.0) || !std::isfinite(value)) {
        reason = "--scale needs a finite number above 0, not '" + option.value + "'";
        return false;
    }
    settings.scale = value;
    return true;
}

// Goes by the option's name, as the import function does. The variable whole is shared by the
// branches that read whole numbers, each of which returns before another could use it.
bool ApplyRenderOption(const OptionText& option, RenderSettings& settings, std::string& reason) {
    int64_t whole = 0;
    if (option.name == "yaw") return ReadFloat(option, settings.yaw, reason);
    if (option.name == "pitch") return ReadFloat(option, settings.pitch, reason);
    if (option.name == "distance") {
        if (!ReadFloat(option, settings.distance, reason)) return false;
        // ReadFloat has already stored the number by now, so a negative distance stays in the
        // settings; the false return ends the whole parse.
        if (settings.distance < 0.0f) {
            reason = "--distance needs a number of 0 or more, not '" + option.value + "'";
            return false;
        }
        // Tells a given --distance 0 from no distance at all, which the number alone might not
        // show.
        settings.distanceGiven = true;
        return true;
    }
    if (option.name == "origin") {
        settings.originGiven = true;
        return ReadOrigin(option, settings.origin, reason);
    }
    if (option.name == "background") {
        if (!ReadWhole(option, 0, 4, whole, reason)) return false;
        settings.backgroundIndex = static_cast<int16_t>(whole);
        return true;
    }
    if (option.name == "scale") {
        if (!ReadWhole(option, 1, MAX_RENDER_SCALE, whole, reason)) return false;
        settings.scale = static_cast<int32_t>(whole);
        return true;
    }
    if (option.name == "turntable") {
        if (!ReadWhole(option, 1, MAX_TURNTABLE_FRAMES, whole, reason)) return false;
        settings.turntableFrames = static_cast<int32_t>(whole);
        return true;
    }
    reason = "render has no option --" + option.name;
    return false;
}

// The options of each verb, as the one command-line reader takes them; the rows
// name what their values are for the manual page and the completion.
enum OptionId : int32_t {
    // The ids begin at 0, so they never meet the -1 in the rows of ANSWER_OPTIONS. Tables share
    // them: SCALE stands in three and FLIP_Y in two. ParseCommandLine uses the id to pick out
    // flags, --up and the reader's limits, while the Apply functions go by name.
    SCALE,
    FIT,
    CENTRE,
    FLIP_Y,
    COLOUR,
    RAMP,
    BUDGET,
    SHADE,
    LIGHT,
    ORDER,
    VIEW,
    QUAD_ANGLE,
    UP,
    TIMEOUT,
    MEMORY,
    YAW,
    PITCH,
    DISTANCE,
    ORIGIN,
    BACKGROUND,
    TURNTABLE,
};

// clang-format off
const options::Option IMPORT_OPTIONS[] = {
    {"--scale", SCALE, 1, "S", "multiply every coordinate by S", "", false},
    {"--fit", FIT, 1, "SIZE", "centre, and scale the largest extent to SIZE", "", false},
    {"--centre", CENTRE, 0, "", "move the centre of the model's box to the origin", "", false},
    {"--flip-y", FLIP_Y, 0, "", "mirror Y (no turn)", "", false},
    {"--colour", COLOUR, 1, "N", "every polygon in colour N", "", false},
    {"--ramp", RAMP, 1, "N", "every colour to the nearest shade of ramp N", "", false},
    {"--budget", BUDGET, 1, "N", "at most N polygons", "", false},
    {"--shade", SHADE, 0, "", "bake flat lighting into the shades", "", false},
    {"--light", LIGHT, 1, "X,Y,Z", "the direction towards the light", "", false},
    {"--order", ORDER, 1, "back-to-front|as-read", "the drawing order", "", false},
    {"--view", VIEW, 1, "YAW,PITCH", "the view back-to-front orders for", "", false},
    {"--quad-angle", QUAD_ANGLE, 1, "DEGREES", "how far triangles may bend to join", "", false},
    {"--up", UP, 1, "y|z|-y|-z", "the model's up axis", "", false},
    {"--timeout", TIMEOUT, 1, "SECONDS", "how long the reader may run", "", false},
    {"--memory", MEMORY, 1, "SIZE", "how much memory the reader may take", "", false},
};
// The options that stand instead of a verb.
const options::Option ANSWER_OPTIONS[] = {
    {"--help", -1, 0, "", "show the usage", "", true},
    {"--version", -1, 0, "", "show the version", "", true},
};
const options::Option EXPORT_OPTIONS[] = {
    {"--flip-y", FLIP_Y, 0, "", "mirror Y (no turn)", "", false},
    {"--scale", SCALE, 1, "S", "multiply every coordinate by S", "", false},
};
// Here --scale is a whole number of picture pixels, unlike the factor of import and export. The
// shared id does no harm because the verb decides which Apply function reads the value.
const options::Option RENDER_OPTIONS[] = {
    {"--yaw", YAW, 1, "A", "the camera's yaw in degrees", "", false},
    {"--pitch", PITCH, 1, "A", "the camera's pitch in degrees", "", false},
    {"--distance", DISTANCE, 1, "D", "the eye's distance from the origin", "", false},
    {"--origin", ORIGIN, 1, "X,Y,Z", "the point the camera looks at", "", false},
    {"--background", BACKGROUND, 1, "N", "the editor's background choice", "", false},
    {"--scale", SCALE, 1, "N", "picture pixels per frame pixel", "", false},
    {"--turntable", TURNTABLE, 1, "N", "N frames around the model", "", false},
};
// clang-format on

std::span<const options::Option> OptionsOf(ToolVerb verb) {
    switch (verb) {
        case ToolVerb::Import: return IMPORT_OPTIONS;
        case ToolVerb::Export: return EXPORT_OPTIONS;
        case ToolVerb::Render: return RENDER_OPTIONS;
        // A verb without options gets an empty table, so for info every option is an unknown one.
        default: return {};
    }
}

// Verbs, their names and the number of file arguments they take.
struct VerbEntry {
    const char* name;
    ToolVerb verb;
    // An exact number, not a maximum. It has to be at least 1, since ParseCommandLine takes
    // files[0] without asking.
    size_t files;
};
// Help and version are missing here because ParseCommandLine answers them before it searches this
// table. A new verb needs a row here, a case in OptionsOf if it has options, and a place in the
// choice of Apply function.
constexpr VerbEntry VERBS[] = {
    {"info", ToolVerb::Info, 1},
    {"export", ToolVerb::Export, 2},
    {"import", ToolVerb::Import, 2},
    {"render", ToolVerb::Render, 2},
};

}  // namespace

// Fills command from argv, skipping the program's name in argv[0]. On false, reason holds the
// message and command may be partly filled, so only a true result makes it usable.
bool ParseCommandLine(int argc, const char* const* argv, ToolCommand& command, std::string& reason) {
    // Clears what an earlier parse may have left, so that the checks below see only defaults and
    // this command line.
    command = ToolCommand{};
    if (argc < 2) {
        reason = "no command given";
        return false;
    }
    const std::string verbName = argv[1];
    // These words count only in the verb's place, and whatever follows them is not looked at.
    if (verbName == "--help" || verbName == "-h" || verbName == "help") {
        command.verb = ToolVerb::Help;
        return true;
    }
    if (verbName == "--version") {
        command.verb = ToolVerb::Version;
        return true;
    }
    const VerbEntry* entry = nullptr;
    for (const VerbEntry& candidate : VERBS) {
        // The names in VERBS differ from each other, so at most one row matches and the loop needs
        // no early exit.
        if (verbName == candidate.name) entry = &candidate;
    }
    if (entry == nullptr) {
        reason = "unknown command '" + verbName + "'";
        return false;
    }
    command.verb = entry->verb;

    // Program name and verb are left out. With argc at 2 the range is empty, which is valid and
    // fails later only because a file is missing.
    const std::vector<std::string> args(argv + 2, argv + argc);
    const std::string unknown = std::string(entry->name) + " has no option ";
    options::Rules rules;
    rules.equalsForm = true;
    rules.answersScanFirst = false;
    rules.once = true;
    rules.noValueTold = true;
    rules.unknownText = unknown;
    options::Arguments read;
    // Passing only this verb's table is what refuses options of another verb: --yaw after import
    // is as unknown as a misspelt one.
    if (!options::ReadArguments(OptionsOf(command.verb), args, rules, read, reason)) return false;
    const std::vector<std::string>& files = read.words;
    std::vector<std::string> seen;
    for (const options::Found& found : read.options) {
        OptionText option;
        // Drops the leading "--", which the Apply functions put back in their messages; every name
        // in the tables starts with it.
        option.name = std::string(found.name.substr(2));
        option.hasValue = !found.values.empty();
        if (option.hasValue) option.value = found.values[0];
        seen.push_back(option.name);
        // Flags and --up are finished here, and their continue moves on to the next option. The
        // break under default only leaves the switch, so the remaining options reach the Apply
        // functions below.
        switch (found.id) {
            case CENTRE: command.import.centre = true; continue;
            case FLIP_Y:
                // The id belongs to import and export alike, so both settings are marked without
                // asking for the verb.
                command.import.flipY = true;
                command.exporting.flipY = true;
                continue;
            case SHADE: command.import.shade = true; continue;
            case UP:
                if (!zmdtool::ParseUpAxis(option.value, command.up)) {
                    reason = "--up needs y, z, -y or -z, not '" + option.value + "'";
                    return false;
                }
                command.upGiven = true;
                continue;
            default: break;
        }
        const bool reader = found.id == TIMEOUT || found.id == MEMORY;
        // The verb decides first and the kind of option second. Info would fall to the render
        // branch, but with its empty table it never has an option to apply.
        const bool applied = command.verb == ToolVerb::Export   ? ApplyExportOption(option, command.exporting, reason)
                             : command.verb != ToolVerb::Import ? ApplyRenderOption(option, command.render, reason)
                             : reader                           ? ApplyReaderOption(option, command.reader, reason)
                                                                : ApplyImportOption(option, command.import, reason);
        if (!applied) return false;
    }

    // These checks wait until all options are read, so their order on the command line does not
    // matter: --light may stand before --shade.
    if (command.verb == ToolVerb::Import) {
        // Asks whether the option was typed, which the settings alone cannot always tell, since a
        // typed value may equal the default.
        auto given = [&](const char* name) { return std::find(seen.begin(), seen.end(), name) != seen.end(); };
        const std::pair<const char*, const char*> exclusive[] = {{"fit", "scale"}, {"colour", "ramp"}};
        for (const auto& [one, other] : exclusive) {
            if (given(one) && given(other)) {
                reason = std::string("--") + one + " and --" + other + " cannot be used together";
                return false;
            }
        }
        if (given("light") && !given("shade")) {
            reason = "--light needs --shade";
            return false;
        }
        // Looks at the resulting order and not at whether --order was typed, so --view together
        // with --order as-read is refused too.
        if (given("view") && command.import.order != PolygonOrder::BackToFront) {
            reason = "--view needs --order back-to-front";
            return false;
        }
        // Without a size of its own the model is made as large as the editor's
        // start view shows the sample ship.
        if (!given("fit") && !given("scale")) {
            // The flag below keeps this size apart from the same number typed with --fit. Any
            // --scale, even --scale 1, prevents the fitting.
            command.import.fit = zmdtool::START_VIEW_FIT;
            command.import.startViewFit = true;
        }
    }
    // Comes after the options, so a bad option is reported before a wrong number of files. For
    // "import a.obj" the message reads "import takes two files, 1 given".
    if (files.size() != entry->files) {
        reason = std::string(entry->name) + " takes " + (entry->files == 1 ? "one file" : "two files") + ", " +
                 std::to_string(files.size()) + " given";
        return false;
    }
    command.input = files[0];
    if (entry->files == 2) command.output = files[1];
    // --turntable accepts 1 or more, so 0 means a single picture. Even one frame needs a name with
    // a number field, such as spin-%03d.png.
    if (command.verb == ToolVerb::Render && command.render.turntableFrames > 0) {
        if (!CheckFramePattern(command.output, reason)) return false;
    }
    return true;
}

// The spans point at arrays that live as long as the program, so a caller may keep them. A new
// table has to be added to this list as well as to OptionsOf.
std::vector<std::span<const options::Option>> ZmdtoolOptionTables() {
    return {ANSWER_OPTIONS, IMPORT_OPTIONS, EXPORT_OPTIONS, RENDER_OPTIONS};
}

}  // namespace zmdtool
