/*
 * Works out where everything on a star chart goes, in pixels, without drawing it. Both kinds of
 * chart start from the bounds of the found stars, from which Frame fixes the plot, the scale and
 * the ticks; PixelX and PixelY give meaningful results only after that. LayoutChart gathers dots
 * through DotOf, and LayoutChartDots then positions them and places their names.
 * LayoutDensityChart prepares an empty grid instead, which the caller fills star by star with
 * AddToDensity, so no list of stars is kept.
 */
#include "starmap/chart_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

using starsift::BoxOrigin;
using starsift::NameText;

namespace starmap {

namespace {

// Room for the title above the plot and for tick numbers and captions to the left and below. A
// chart of 1000 by 800 has its plot from 78 to 984 across and from 30 to 756 down, 906 by 726
// pixels.
constexpr double MARGIN_LEFT = 78, MARGIN_RIGHT = 16, MARGIN_TOP = 30, MARGIN_BOTTOM = 44;
constexpr double PAD_SHARE = 0.04;  // of the larger extent, around the data
// Gives a lone star, or a chart with none, some width to show; an extent of zero would leave
// nothing to divide by for the scale.
constexpr double MIN_EXTENT = 2.0 * SECTOR_SIZE;
constexpr double TEXT_ASCENT = 0.80 * LABEL_FONT_PX, TEXT_DESCENT = 0.25 * LABEL_FONT_PX;
constexpr double GRID_CELL = 32.0;  // pixels, of the index that finds overlaps

const char* AxisName(int axis) { return axis == 0 ? "X" : axis == 1 ? "Y" : "Z"; }

const char* AxisCaption(int axis) {
    return axis == 0 ? "X (left to right)" : axis == 1 ? "Y (down to up)" : "Z (south to north)";
}

// Sets a to the axis that runs right and b to the one that runs up, as indexes into x, y, z: XZ
// gives 0 and 2, XY gives 0 and 1, YZ gives 1 and 2.
void PlaneAxes(ChartPlane plane, int& a, int& b) {
    a = plane == ChartPlane::YZ ? 1 : 0;
    b = plane == ChartPlane::XY ? 1 : 2;
}

// Round steps 1, 2, 5 times a power of ten, about `count` of them over `extent`.
double TickStep(double extent, double count) {
    // The extent has to be above zero for the logarithm. With extent 3000 and count 8, raw is 375
    // and power 100; 100 and 200 are too small, so the step is 500.
    const double raw = extent / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw) return m * power;
    // Reached only if rounding in the logarithm or the power left power too small for all four
    // multiples.
    return 10.0 * power;
}

std::vector<ChartTick> Ticks(double lo, double hi, double pixels, const std::function<double(double)>& to_pixel) {
    std::vector<ChartTick> ticks;
    const double step = TickStep(hi - lo, std::max(2.0, pixels / 120.0));
    // Starts at the first multiple of step not below lo. Rounding up a small negative number gives
    // minus zero, which the comparison with 0 replaces by plain zero so that no label reads -0.
    for (double t = std::ceil(lo / step) * step; t <= hi; t += step) ticks.push_back({t == 0 ? 0.0 : t, to_pixel(t)});
    return ticks;
}

// Rectangles in a uniform grid of cells, to find the ones near a new rectangle.
class RectIndex {
public:
    void Add(const Rect& r) {
        const size_t id = rects_.size();
        rects_.push_back(r);
        ForCells(r, [&](int64_t key) { cells_[key].push_back(id); });
    }
    // A rectangle that spans several cells may be tested more than once, which changes nothing in
    // the answer; after the first hit the remaining cells are passed over.
    bool Hits(const Rect& r) const {
        bool hit = false;
        ForCells(r, [&](int64_t key) {
            const auto found = cells_.find(key);
            if (found == cells_.end() || hit) return;
            for (const size_t id : found->second)
                if (rects_[id].Overlaps(r)) hit = true;
        });
        return hit;
    }

private:
    template <typename F>
    static void ForCells(const Rect& r, F f) {
        // Rounds down rather than toward zero, so that -5 falls in cell -1 and not in cell 0. A
        // dot from x 30 to 36 is entered in columns 0 and 1.
        const int64_t cx0 = int64_t(std::floor(r.x0 / GRID_CELL)), cx1 = int64_t(std::floor(r.x1 / GRID_CELL));
        const int64_t cy0 = int64_t(std::floor(r.y0 / GRID_CELL)), cy1 = int64_t(std::floor(r.y1 / GRID_CELL));
        // Two far-apart cells may share a key. That costs some extra tests but no wrong answer,
        // since Hits compares the rectangles themselves.
        for (int64_t cy = cy0; cy <= cy1; ++cy)
            for (int64_t cx = cx0; cx <= cx1; ++cx) f(cy * 1000003 + cx);
    }
    std::vector<Rect> rects_;
    std::unordered_map<int64_t, std::vector<size_t>> cells_;
};

Rect DotRect(const ChartDot& d) { return {d.px - DOT_RADIUS, d.py - DOT_RADIUS, d.px + DOT_RADIUS, d.py + DOT_RADIUS}; }

// Needs px and py of the dots. All dots are entered before any name, so a name cannot cover a dot
// that comes later in the list; among names, the earlier star gets its place first.
void PlaceLabels(ChartLayout& layout, const TextWidth& text_width) {
    RectIndex taken;
    for (const ChartDot& d : layout.dots) taken.Add(DotRect(d));
    for (size_t i = 0; i < layout.dots.size(); ++i) {
        const ChartDot& d = layout.dots[i];
        const double w = text_width(d.name);
        if (w <= 0) continue;
        const double reach = DOT_RADIUS + LABEL_GAP;
        // Right, left, above, below the dot, in that order of preference.
        const double middle = d.py + (TEXT_ASCENT - TEXT_DESCENT) / 2.0;
        // Each pair is the text's left end and its baseline. With ascent 8.8 and descent 2.75 the
        // middle baseline lies 3.025 below the dot's centre, so the box reaches 5.775 pixels both
        // up and down.
        const double places[4][2] = {{d.px + reach, middle},
                                     {d.px - reach - w, middle},
                                     {d.px - w / 2.0, d.py - reach - TEXT_DESCENT},
                                     {d.px - w / 2.0, d.py + reach + TEXT_ASCENT}};
        for (const auto& p : places) {
            const Rect box{p[0], p[1] - TEXT_ASCENT, p[0] + w, p[1] + TEXT_DESCENT};
            if (!box.Inside(layout.plot) || taken.Hits(box)) continue;
            taken.Add(box);
            layout.labels.push_back({i, p[0], p[1], box});
            break;
        }
    }
}

}  // namespace

void ProjectOnPlane(ChartPlane plane, double x, double y, double z, double& u, double& v) {
    const double c[3] = {x, y, z};
    int a = 0, b = 0;
    PlaneAxes(plane, a, b);
    u = c[a];
    v = c[b];
}

double PixelX(const ChartLayout& l, double u) { return l.plot.x0 + (u - l.u_min) * l.scale; }
// Pixels count downward while v grows upward, hence the subtraction from v_max.
double PixelY(const ChartLayout& l, double v) { return l.plot.y0 + (l.v_max - v) * l.scale; }

double MonospaceWidth(const std::string& text) {
    size_t chars = 0;
    // Skips the continuation bytes of UTF-8, so a character of several bytes counts once. Ten
    // characters come to 10 * 0.62 * 11 = 68.2 pixels.
    for (const char c : text)
        if ((uint8_t(c) & 0xC0) != 0x80) ++chars;
    return double(chars) * 0.62 * LABEL_FONT_PX;
}

void BoxRegion(const ScanBox& box, double lo[3], double hi[3]) {
    const double centres[3] = {box.x_origin, box.y_origin, box.z_origin};
    const int16_t ranges[3] = {box.x_range, box.y_range, box.z_range};
    for (int a = 0; a < 3; ++a) {
        const int64_t origin = BoxOrigin(centres[a], ranges[a]);
        // Reads the range's 16 bits as unsigned, so a stored -1 counts as 65535 sectors.
        const int64_t count = uint16_t(ranges[a]);
        lo[a] = double(origin - HALF_SECTOR);
        hi[a] = double(origin + (count - 1) * SECTOR_SIZE + (OFFSET_MASK - HALF_SECTOR));
    }
    // Negating swaps the ends: 10 to 30 becomes -30 to -10. Both are computed before either is
    // stored, as each needs the other's old value.
    const double y_lo = -hi[1], y_hi = -lo[1];
    lo[1] = y_lo;
    hi[1] = y_hi;
}

// The bounds start as inverted infinities, so the first point sets all four. Without any point u0
// stays above u1, which Frame takes as empty.
void PlaneBounds::Add(double u, double v) {
    u0 = std::min(u0, u), u1 = std::max(u1, u);
    v0 = std::min(v0, v), v1 = std::max(v1, v);
}

std::optional<ChartDot> DotOf(const ReportRecord& r, ChartPlane plane) {
    if (r.star < 0 || r.slot.state != SlotState::Found) return std::nullopt;
    ChartDot d;
    d.star = r.star;
    d.name = NameText(r.record.name_field);
    d.x = r.slot.mapped.pos_x;
    // Widened before the minus, so that even the lowest value of a narrower type can be negated.
    d.y = -int64_t(r.slot.mapped.pos_y);
    d.z = r.slot.mapped.pos_z;
    ProjectOnPlane(plane, double(d.x), double(d.y), double(d.z), d.u, d.v);
    return d;
}

namespace {

// Everything but the stars: the plot, its scale and extent around the bounds and
// the box, the box's outline and the ticks.
ChartLayout Frame(PlaneBounds bounds, int64_t star_count, const ChartRequest& request) {
    ChartLayout l;
    l.width = request.width;
    l.height = request.height;
    l.plane = request.plane;
    l.star_count = star_count;
    int a = 0, b = 0;
    PlaneAxes(request.plane, a, b);
    l.u_axis = AxisCaption(a);
    l.v_axis = AxisCaption(b);

    // The world rectangle to show: every star and the box, padded.
    double u0 = bounds.u0, u1 = bounds.u1, v0 = bounds.v0, v1 = bounds.v1;
    if (request.box) {
        double lo[3], hi[3];
        BoxRegion(*request.box, lo, hi);
        l.box_u0 = lo[a], l.box_u1 = hi[a], l.box_v0 = lo[b], l.box_v1 = hi[b];
        u0 = std::min(u0, l.box_u0), u1 = std::max(u1, l.box_u1);
        v0 = std::min(v0, l.box_v0), v1 = std::max(v1, l.box_v1);
    }
    // Neither a star nor a box: the chart is centred on the origin.
    if (!(u0 <= u1)) u0 = u1 = v0 = v1 = 0;
    const double extent = std::max({u1 - u0, v1 - v0, MIN_EXTENT});
    const double pad = extent * PAD_SHARE;
    // The same pad goes on both axes. Extents of 1000000 and 400000, if both are above MIN_EXTENT,
    // get a pad of 40000 and become 1080000 and 480000.
    double du = std::max(u1 - u0, MIN_EXTENT) + 2 * pad, dv = std::max(v1 - v0, MIN_EXTENT) + 2 * pad;

    // However small the picture, the plot keeps at least one pixel each way, so the scale stays
    // above zero.
    l.plot = {MARGIN_LEFT, MARGIN_TOP, std::max(MARGIN_LEFT + 1, double(l.width) - MARGIN_RIGHT),
              std::max(MARGIN_TOP + 1, double(l.height) - MARGIN_BOTTOM)};
    const double pw = l.plot.x1 - l.plot.x0, ph = l.plot.y1 - l.plot.y0;
    // The smaller of the two scales lets both axes fit; the other axis then shows more than was
    // asked.
    l.scale = std::min(pw / du, ph / dv);
    // The plot is filled at that scale, the data centred in it.
    du = pw / l.scale;
    dv = ph / l.scale;
    const double cu = (u0 + u1) / 2.0, cv = (v0 + v1) / 2.0;
    l.u_min = cu - du / 2.0, l.u_max = cu + du / 2.0;
    l.v_min = cv - dv / 2.0, l.v_max = cv + dv / 2.0;

    // The upper edge box_v1 becomes y0, which keeps y0 <= y1 as Rect requires. The pixel functions
    // read the plot, scale, u_min and v_max of l, so this and the ticks have to follow them.
    if (request.box) l.box = Rect{PixelX(l, l.box_u0), PixelY(l, l.box_v1), PixelX(l, l.box_u1), PixelY(l, l.box_v0)};
    l.u_ticks = Ticks(l.u_min, l.u_max, pw, [&](double u) { return PixelX(l, u); });
    l.v_ticks = Ticks(l.v_min, l.v_max, ph, [&](double v) { return PixelY(l, v); });
    l.names = request.names;
    return l;
}

// The text of how is appended as it is, so it brings its own comma and space.
std::string Title(int64_t found, int64_t star_count, ChartPlane plane, const char* how) {
    int a = 0, b = 0;
    PlaneAxes(plane, a, b);
    char title[200];
    std::snprintf(title, sizeof title, "%lld of %lld stars found, plane %s%s%s", static_cast<long long>(found),
                  static_cast<long long>(star_count), AxisName(a), AxisName(b), how);
    return title;
}

}  // namespace

ChartLayout LayoutChartDots(std::vector<ChartDot> dots, int64_t star_count, const ChartRequest& request,
                            const TextWidth& text_width) {
    PlaneBounds bounds;
    for (const ChartDot& d : dots) bounds.Add(d.u, d.v);
    ChartLayout l = Frame(bounds, star_count, request);
    // The dots are moved only after their bounds are taken, and the names come last because they
    // are placed around px and py.
    l.dots = std::move(dots);
    for (ChartDot& d : l.dots) {
        d.px = PixelX(l, d.u);
        d.py = PixelY(l, d.v);
    }
    l.found = int64_t(l.dots.size());
    l.title = Title(l.found, star_count, request.plane, "");
    if (request.names) PlaceLabels(l, text_width);
    return l;
}

ChartLayout LayoutChart(const MapReport& report, const ChartRequest& request, const TextWidth& text_width) {
    std::vector<ChartDot> dots;
    for (const ReportRecord& r : report.records)
        if (std::optional<ChartDot> d = DotOf(r, request.plane)) dots.push_back(std::move(*d));
    return LayoutChartDots(std::move(dots), report.star_count, request, text_width);
}

ChartLayout LayoutDensityChart(const PlaneBounds& bounds, int64_t found, int64_t star_count,
                               const ChartRequest& request) {
    ChartLayout l = Frame(bounds, star_count, request);
    l.found = found;
    l.title = Title(found, star_count, request.plane, ", drawn as their density");
    l.names = false;  // no names among so many stars
    ChartDensity density;
    const double pw = l.plot.x1 - l.plot.x0, ph = l.plot.y1 - l.plot.y0;
    // Cells are whole pixels wide. A plot 3000 pixels across gets cells of 3 pixels and 1000
    // columns; one of 1024 or less gets a cell for each pixel.
    density.cell = std::max(1.0, std::ceil(std::max(pw, ph) / DENSITY_MAX_CELLS));
    density.cols = int32_t(std::ceil(pw / density.cell));
    density.rows = int32_t(std::ceil(ph / density.cell));
    density.counts.assign(size_t(density.cols) * size_t(density.rows), 0);
    l.density = std::move(density);
    return l;
}

// The layout has to come from LayoutDensityChart, since the density is used without asking whether
// it is there.
void AddToDensity(ChartLayout& l, const ChartDot& dot) {
    ChartDensity& d = *l.density;
    const double c = std::floor((PixelX(l, dot.u) - l.plot.x0) / d.cell);
    const double r = std::floor((PixelY(l, dot.v) - l.plot.y0) / d.cell);
    // Written as a negated range test so that NaN is dropped too. It stands before the casts to
    // size_t, which are undefined for negative values.
    if (!(c >= 0 && c < d.cols && r >= 0 && r < d.rows)) return;
    uint32_t& count = d.counts[size_t(r) * size_t(d.cols) + size_t(c)];
    // Stops at the largest count instead of wrapping to 0, which would show the fullest cell as
    // empty.
    if (count < UINT32_MAX) ++count;
    d.max = std::max(d.max, count);
}

}  // namespace starmap
