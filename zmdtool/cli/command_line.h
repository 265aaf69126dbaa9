// The command line of zmdtool: one verb, its file arguments and its options.
//
// Options may stand anywhere after the verb, as "--name value" or "--name=value";
// "--" ends them. Every number is checked in full (no trailing characters, finite,
// inside its range); a bad command line yields false and a one-line message that
// names the option and what it needs. Nothing is read or written here.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "options/option_table.h"

#include "zmdtool/formats/export_settings.h"
#include "zmdtool/formats/reader_limits.h"
#include "zmdtool/formats/source_axes.h"
#include "zmdtool/mesh/import_settings.h"
#include "zmdtool/render/render_settings.h"

namespace zmdtool {

enum class ToolVerb { Help, Version, Info, Export, Import, Render };

struct ToolCommand {
    ToolVerb verb = ToolVerb::Help;
    std::string input;
    std::string output;  // for a turntable, the frame-name pattern
    ImportSettings import;
    zmdtool::ReaderLimits reader;             // import: the caged reader of other formats
    zmdtool::Axis up = zmdtool::Axis::PlusY;  // import --up, for formats without axes of their own
    bool upGiven = false;
    ExportSettings exporting;
    RenderSettings render;
};

// The usage text printed for --help and after a bad command line.
extern const char USAGE_TEXT[];

// Reads argv[1] .. argv[argc - 1] into command. Returns false with a message in reason
// when the command line cannot be used.
bool ParseCommandLine(int argc, const char* const* argv, ToolCommand& command, std::string& reason);

// The options of import, export and render as tables: the manual page and the
// completion are checked against them.
std::vector<std::span<const options::Option>> ZmdtoolOptionTables();

}  // namespace zmdtool
