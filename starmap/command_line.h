// The starmap program's command line: host options (--data-dir DIR, --help,
// --version) anywhere, a lone -- ending them, then one command with its options:
//   list [--format text|csv|json]
//   check
//   chart OUT.svg|OUT.png|OUT.html [--plane xz|xy|yz] [--box X Y Z RX RY RZ] [--names] [--size W H]
// The data folder is --data-dir, else QUORIN_DATA_DIR, else the current folder.
// --box reads its six values exactly as the scanner reads its first six arguments.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "options/option_table.h"
#include "starsift/search/sector_search.h"

namespace starmap {

enum class StarmapCommand : uint8_t { None, Help, Version, List, Check, Chart };
enum class ListFormat : uint8_t { Text, Csv, Json };
enum class ChartPlane : uint8_t { XZ, XY, YZ };
enum class ChartFormat : uint8_t { Svg, Png, Html };

constexpr int32_t CHART_MIN_SIZE = 64;
constexpr int32_t CHART_MAX_SIZE = 16384;

struct StarmapOptions {
    StarmapCommand command = StarmapCommand::None;
    std::string data_dir;  // empty: the current folder
    ListFormat format = ListFormat::Text;
    std::string out;  // chart: the picture's path
    ChartFormat chart_format = ChartFormat::Svg;
    ChartPlane plane = ChartPlane::XZ;
    std::optional<ScanBox> box;  // in the search's Y sense, as the scanner holds it
    bool names = false;
    int32_t width = 1000, height = 800;
    std::string error;  // set when the command line cannot be read
};

// args excludes the program name; env_data_dir is QUORIN_DATA_DIR or nullptr.
StarmapOptions ReadStarmapOptions(const std::vector<std::string>& args, const char* env_data_dir);

// The options above as a table: the manual page and the completion are checked
// against it.
std::span<const options::Option> StarmapOptionTable();

// The usage text that --help prints.
extern const char* const STARMAP_USAGE;

}  // namespace starmap
