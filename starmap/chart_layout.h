// The layout of a star chart: the found stars projected on a plane of the game's
// coordinates (Y as the command line gives it, the negation of the result files'
// Y), the first axis of the plane to the right and the second up, both at one
// scale; the scanned box outlined; axis ticks at round values; and names beside
// the dots, each where it fits inside the plot without covering a dot or another
// name (a name that fits nowhere is left out). Pure: text widths come from the
// caller, who draws with the font they are measured in.
#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "starmap/command_line.h"
#include "starmap/map_report.h"

namespace starmap {

constexpr double DOT_RADIUS = 3.0;      // pixels
constexpr double LABEL_FONT_PX = 11.0;  // names and tick labels
constexpr double LABEL_GAP = 2.0;       // between a dot and its name

struct Rect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x0 <= x1, y0 <= y1, pixels, y down
    bool Overlaps(const Rect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    bool Inside(const Rect& o) const { return x0 >= o.x0 && x1 <= o.x1 && y0 >= o.y0 && y1 <= o.y1; }
};

struct ChartDot {
    int64_t star = 0;             // k
    std::string name;             // name text (raw bytes)
    int64_t x = 0, y = 0, z = 0;  // game coordinates, y the command line's sense
    double u = 0, v = 0;          // along the plane's first and second axis
    double px = 0, py = 0;        // centre in pixels
};

struct ChartLabel {
    size_t dot = 0;              // index into ChartLayout::dots
    double x = 0, baseline = 0;  // where the text starts
    Rect box;                    // the space it takes
};

struct ChartTick {
    double value = 0;  // game coordinate
    double pixel = 0;  // x for the first axis, y for the second
};

// A count of found stars per cell of a grid over the plot, for a chart of more
// stars than it draws one by one: cell (c, r) covers the plot's pixels from
// plot.x0 + c * cell, plot.y0 + r * cell, cell pixels wide and high.
struct ChartDensity {
    int32_t cols = 0, rows = 0;
    double cell = 1;               // pixels per cell side
    std::vector<uint32_t> counts;  // rows * cols, row by row from the top
    uint32_t max = 0;
};

// Charts of at most this many found stars draw each as a dot (with its name when
// asked); more are drawn as their density, in a grid of at most
// DENSITY_MAX_CELLS cells a side, so a chart's memory is bounded whatever the map.
constexpr int64_t CHART_DOT_LIMIT = 100000;
constexpr int32_t DENSITY_MAX_CELLS = 1024;

struct ChartLayout {
    int32_t width = 0, height = 0;
    ChartPlane plane = ChartPlane::XZ;
    Rect plot;                               // the area the dots and the box are drawn in
    double u_min = 0, v_max = 0, scale = 1;  // pixel = plot.x0 + (u - u_min) * scale, plot.y0 + (v_max - v) * scale
    double u_max = 0, v_min = 0;             // the plot's far edges in game coordinates
    std::vector<ChartDot> dots;
    std::optional<Rect> box;                                // the scanned box's outline in pixels
    double box_u0 = 0, box_u1 = 0, box_v0 = 0, box_v1 = 0;  // and in game coordinates
    std::vector<ChartTick> u_ticks, v_ticks;
    std::vector<ChartLabel> labels;
    std::string u_axis, v_axis;  // axis captions
    std::string title;
    int64_t star_count = 0;               // stars in the star map
    bool names = false;                   // names were asked for
    int64_t found = 0;                    // found stars charted, as dots or in the density
    std::optional<ChartDensity> density;  // instead of dots and names
};

// The extent of the found stars on the plane, taken star by star.
struct PlaneBounds {
    double u0 = INFINITY, u1 = -INFINITY, v0 = INFINITY, v1 = -INFINITY;
    void Add(double u, double v);
};

// Width in pixels of a text at LABEL_FONT_PX.
using TextWidth = std::function<double(const std::string& text)>;

struct ChartRequest {
    int32_t width = 1000, height = 800;
    ChartPlane plane = ChartPlane::XZ;
    std::optional<ScanBox> box;  // in the search's Y sense
    bool names = false;
};

ChartLayout LayoutChart(const MapReport& report, const ChartRequest& request, const TextWidth& text_width);

// The dot of a record that is a found star, or none.
std::optional<ChartDot> DotOf(const ReportRecord& record, ChartPlane plane);

// LayoutChart of the found stars' dots, in star order, of a map of star_count stars.
ChartLayout LayoutChartDots(std::vector<ChartDot> dots, int64_t star_count, const ChartRequest& request,
                            const TextWidth& text_width);

// The frame of a density chart of found stars within bounds; AddToDensity then
// counts each of them in its cell.
ChartLayout LayoutDensityChart(const PlaneBounds& bounds, int64_t found, int64_t star_count,
                               const ChartRequest& request);
void AddToDensity(ChartLayout& layout, const ChartDot& dot);

// Where a point of the plane lands in the layout's pixels.
double PixelX(const ChartLayout& layout, double u);
double PixelY(const ChartLayout& layout, double v);

// The plane coordinates of a point in game coordinates.
void ProjectOnPlane(ChartPlane plane, double x, double y, double z, double& u, double& v);

// Rough width of a monospaced text at LABEL_FONT_PX (0.62 em a character, a bit
// more than common monospaced fonts take), for outputs whose font is not at hand.
double MonospaceWidth(const std::string& text);

// The region every star of the box's sectors lies in, per axis, in game
// coordinates: from the first sector's coordinate minus 50000 to the last one's
// plus 81071, Y turned into the command line's sense.
void BoxRegion(const ScanBox& box, double lo[3], double hi[3]);

}  // namespace starmap
