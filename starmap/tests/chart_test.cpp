// The chart's layout, and the pictures drawn from it read back: the PNG's pixels,
// the SVG parsed as XML, the HTML page run in headless Chromium.
#include "starmap/chart_layout.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "starmap/chart_html.h"
#include "starmap/host_chart_cairo.h"
#include "starmap/tests/map_fixture.h"
#include "starmap/tests/synth_files.h"
#include "starsift/run/scanner_settings.h"
#include "testsupport/child_process.h"
#include "testsupport/file_tree.h"
#include "testsupport/rgb_png.h"

using starmap::AddToDensity;
using starmap::CairoChartPng;
using starmap::CairoTextWidth;
using starmap::CHART_DOT_RGB;
using starmap::ChartDensity;
using starmap::ChartDot;
using starmap::ChartFormat;
using starmap::ChartHtml;
using starmap::ChartLabel;
using starmap::ChartLayout;
using starmap::ChartPlane;
using starmap::ChartRequest;
using starmap::DOT_RADIUS;
using starmap::LABEL_GAP;
using starmap::LayoutChart;
using starmap::LayoutDensityChart;
using starmap::MapReport;
using starmap::MonospaceWidth;
using starmap::PlaneBounds;
using starmap::ReadMapReport;
using starmap::Rect;
using starmap::ReleaseChartFonts;
using starmap::ReportRecord;
using starmap::SlotState;
using starmap::WriteCairoChart;
using starsift::RunSettings;

using namespace map_fixture;

namespace {

ScanBox DefaultBox() { return RunSettings{}.box; }

// What Cairo and fontconfig keep for the process is freed once all tests are done,
// so the leak check at the end finds nothing.
class ChartFontsEnvironment : public ::testing::Environment {
public:
    void TearDown() override { ReleaseChartFonts(); }
};
const ::testing::Environment* const chart_fonts = ::testing::AddGlobalTestEnvironment(new ChartFontsEnvironment);

// The try-out map scanned: 100 stars of the default box found, 100 not.
MapReport TryOutReport() {
    static const MapReport report =
        ReadMapReport(synth_files::ScannedFiles(MakeSyntheticStarMap(synth_files::TryOutOptions())));
    return report;
}

ChartRequest Request(ChartPlane plane = ChartPlane::XZ, bool names = true) {
    ChartRequest r;
    r.plane = plane;
    r.names = names;
    r.box = DefaultBox();
    return r;
}

TEST(ChartLayout, ProjectsGameCoordinatesAtOneScaleWithYAsTheCommandLineGivesIt) {
    // One star, stored Y -247947: the command line's Y is 247947.
    const MapReport report = Report(StarMap({Record(Id(56784, -247947, 332520), "Alpha")}),
                                    Slot(56784, -247947, 332520, "Alpha"), Line("Alpha,56784,-247947,332520"));
    struct Case {
        ChartPlane plane;
        double u, v;
    };
    for (const Case& c : {Case{ChartPlane::XZ, 56784, 332520}, Case{ChartPlane::XY, 56784, 247947},
                          Case{ChartPlane::YZ, 247947, 332520}}) {
        ChartRequest request;
        request.plane = c.plane;
        const ChartLayout l = LayoutChart(report, request, MonospaceWidth);
        ASSERT_EQ(l.dots.size(), 1u);
        EXPECT_EQ(l.dots[0].y, 247947);
        EXPECT_EQ(l.dots[0].u, c.u);
        EXPECT_EQ(l.dots[0].v, c.v);
        EXPECT_DOUBLE_EQ(l.dots[0].px, l.plot.x0 + (c.u - l.u_min) * l.scale);
        EXPECT_DOUBLE_EQ(l.dots[0].py, l.plot.y0 + (l.v_max - c.v) * l.scale);
        // A lone star sits in the middle of the plot.
        EXPECT_NEAR(l.dots[0].px, (l.plot.x0 + l.plot.x1) / 2, 1e-6);
        EXPECT_NEAR(l.dots[0].py, (l.plot.y0 + l.plot.y1) / 2, 1e-6);
    }
}

TEST(ChartLayout, BoxOutlineHoldsEveryStarTheBoxCanGive) {
    const ChartLayout l = LayoutChart(TryOutReport(), Request(), MonospaceWidth);
    ASSERT_EQ(l.dots.size(), 100u);
    ASSERT_TRUE(l.box);
    // The default box: X sectors -1200000 .. 8700000, Z -5900000 .. 4000000.
    EXPECT_EQ(l.box_u0, -1200000 - 50000);
    EXPECT_EQ(l.box_u1, 8700000 + 81071);
    EXPECT_EQ(l.box_v0, -5900000 - 50000);
    EXPECT_EQ(l.box_v1, 4000000 + 81071);
    for (const ChartDot& d : l.dots) {
        EXPECT_TRUE(d.px >= l.box->x0 && d.px <= l.box->x1 && d.py >= l.box->y0 && d.py <= l.box->y1) << d.name;
        EXPECT_TRUE(Rect({d.px, d.py, d.px, d.py}).Inside(l.plot)) << d.name;
    }
    // Y of the command line: search Y sectors -9300000 .. 600000 turn into 9300000 down to -600000.
    const ChartLayout xy = LayoutChart(TryOutReport(), Request(ChartPlane::XY), MonospaceWidth);
    EXPECT_EQ(xy.box_v0, -(-9300000 + 99 * 100000 + 81071));
    EXPECT_EQ(xy.box_v1, 9300000 + 50000);
}

void ExpectNamesApart(const ChartLayout& l) {
    for (size_t i = 0; i < l.labels.size(); ++i) {
        const ChartLabel& a = l.labels[i];
        EXPECT_TRUE(a.box.Inside(l.plot));
        for (size_t j = i + 1; j < l.labels.size(); ++j) ASSERT_FALSE(a.box.Overlaps(l.labels[j].box)) << i << " " << j;
        for (const ChartDot& d : l.dots)
            ASSERT_FALSE(a.box.Overlaps({d.px - DOT_RADIUS, d.py - DOT_RADIUS, d.px + DOT_RADIUS, d.py + DOT_RADIUS}))
                << l.dots[a.dot].name << " over " << d.name;
        const ChartDot& own = l.dots[a.dot];
        // Beside its own dot: within a gap of the dot's square.
        const double dx = std::max({a.box.x0 - own.px, own.px - a.box.x1, 0.0});
        const double dy = std::max({a.box.y0 - own.py, own.py - a.box.y1, 0.0});
        EXPECT_LE(std::max(dx, dy), DOT_RADIUS + LABEL_GAP + 1e-9);
    }
}

TEST(ChartLayout, NamesBesideTheirDotsNeverOverlap) {
    // Sparse: every name finds a place, right of its dot, or left where the plot
    // ends on the right.
    const MapReport sparse_map =
        Report(StarMap({Record(0, "Alpha"), Record(0, "Beta Longname 9"), Record(0, "Gamma"), Record(0, "Delta")}),
               Slot(0, 0, 0, "Alpha") + Slot(2000000, 0, 0, "Beta Longname 9") + Slot(0, 0, 1000000, "Gamma") +
                   Slot(40000, 0, 960000, "Delta"),
               "");
    ChartRequest unboxed = Request();
    unboxed.box.reset();
    const ChartLayout sparse = LayoutChart(sparse_map, unboxed, MonospaceWidth);
    ASSERT_EQ(sparse.labels.size(), 4u);
    ExpectNamesApart(sparse);
    EXPECT_EQ(sparse.labels[0].x, sparse.dots[0].px + DOT_RADIUS + LABEL_GAP);  // Alpha: right
    EXPECT_LT(sparse.labels[1].box.x1, sparse.dots[1].px);                      // Beta: left
    // The try-out map: nearly all names.
    const ChartLayout try_out = LayoutChart(TryOutReport(), Request(), MonospaceWidth);
    EXPECT_GE(try_out.labels.size(), 90u);
    ExpectNamesApart(try_out);
    // Crowded: 500 stars on a small chart; many names are left out, none overlaps.
    const MapReport crowded =
        ReadMapReport(synth_files::ScannedFiles(MakeSyntheticStarMap(synth_files::TryOutOptions(500, 0))));
    ChartRequest small = Request(ChartPlane::XY);
    small.width = 500, small.height = 400;
    const ChartLayout dense = LayoutChart(crowded, small, MonospaceWidth);
    EXPECT_EQ(dense.dots.size(), 500u);
    EXPECT_GT(dense.labels.size(), 10u);
    EXPECT_LT(dense.labels.size(), 250u);
    ExpectNamesApart(dense);
    // Without --names there are none.
    EXPECT_TRUE(LayoutChart(TryOutReport(), Request(ChartPlane::XZ, false), MonospaceWidth).labels.empty());
}

class ChartFiles : public ::testing::Test {
protected:
    filetree::ScratchFolder folder{"starmap-chart"};
    std::string Path(const char* name) const { return (folder.root / name).string(); }
};

TEST_F(ChartFiles, PngDotsAtTheProjectedPixels) {
    for (const ChartPlane plane : {ChartPlane::XZ, ChartPlane::XY, ChartPlane::YZ}) {
        const ChartLayout l = LayoutChart(TryOutReport(), Request(plane), CairoTextWidth());
        std::string error;
        ASSERT_TRUE(WriteCairoChart(l, ChartFormat::Png, Path("chart.png"), error)) << error;
        rgb_png::Picture png;
        ASSERT_TRUE(rgb_png::Read(Path("chart.png"), png));
        ASSERT_EQ(png.width, 1000u);
        ASSERT_EQ(png.height, 800u);
        const auto pixel = [&](uint32_t x, uint32_t y) { return png.rgb.data() + (size_t(y) * png.width + x) * 3; };
        const auto is_dot = [](const uint8_t* p) {
            return p[0] == CHART_DOT_RGB.r && p[1] == CHART_DOT_RGB.g && p[2] == CHART_DOT_RGB.b;
        };
        // The expected pixel of every found star, from its position alone.
        std::vector<std::pair<double, double>> centres;
        for (const ReportRecord& r : TryOutReport().records) {
            if (r.star < 0 || r.slot.state != SlotState::Found) continue;
            const double x = r.slot.mapped.pos_x, y = -double(r.slot.mapped.pos_y), z = r.slot.mapped.pos_z;
            const double u = plane == ChartPlane::YZ ? y : x, v = plane == ChartPlane::XY ? y : z;
            centres.push_back({l.plot.x0 + (u - l.u_min) * l.scale, l.plot.y0 + (l.v_max - v) * l.scale});
        }
        ASSERT_EQ(centres.size(), 100u);
        for (const auto& [cx, cy] : centres) EXPECT_TRUE(is_dot(pixel(uint32_t(cx), uint32_t(cy)))) << cx << "," << cy;
        // And no dot colour anywhere else.
        size_t dot_pixels = 0;
        for (uint32_t y = 0; y < png.height; ++y)
            for (uint32_t x = 0; x < png.width; ++x) {
                if (!is_dot(pixel(x, y))) continue;
                ++dot_pixels;
                bool near = false;
                for (const auto& [cx, cy] : centres)
                    near = near || std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= DOT_RADIUS + 0.75;
                ASSERT_TRUE(near) << x << "," << y;
            }
        EXPECT_GE(dot_pixels, 100u * 16);
    }
}

TEST_F(ChartFiles, SvgIsXmlWithOneFilledCircleAtEveryDot) {
    const ChartLayout l = LayoutChart(TryOutReport(), Request(), CairoTextWidth());
    std::string error;
    ASSERT_TRUE(WriteCairoChart(l, ChartFormat::Svg, Path("chart.svg"), error)) << error;
    // Python's XML parser reads it; each dot is a path filled in the dot colour
    // that starts on the circle's rightmost point.
    childproc::Options python;
    python.argv = {"/usr/bin/python3", "-c", R"(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == '{http://www.w3.org/2000/svg}svg', root.tag
print(root.get('viewBox'))
for e in root.iter('{http://www.w3.org/2000/svg}path'):
    if 'fill:rgb(78.431373%,0%,0%)' in (e.get('style') or ''):
        d = e.get('d').split()
        print(d[1], d[2])
)",
                   Path("chart.svg")};
    const childproc::Result r = childproc::Run(python);
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string view_box;
    std::getline(lines, view_box);
    EXPECT_EQ(view_box, "0 0 1000 800");
    // Cairo writes coordinates in steps of 1/256 pixel.
    std::vector<std::pair<double, double>> seen;
    double x, y;
    while (lines >> x >> y) seen.push_back({x - DOT_RADIUS, y});
    ASSERT_EQ(seen.size(), l.dots.size());
    for (const ChartDot& d : l.dots) {
        const auto match = std::find_if(seen.begin(), seen.end(), [&](const auto& p) {
            return std::abs(p.first - d.px) <= 1.0 / 256 && std::abs(p.second - d.py) <= 1.0 / 256;
        });
        ASSERT_NE(match, seen.end()) << d.name << " at " << d.px << "," << d.py;
        seen.erase(match);
    }
}

// The page after its scripts ran, as headless Chromium dumps it; `extra` is
// appended to the page first, to act on it as a user would.
// The page (with `extra` before the end of its body) as headless Chromium has
// built it: DumpDoms gives the DOM of every page, each from a Chromium of its
// own, all started at once.
std::vector<std::string> DumpDoms(const std::filesystem::path& folder, const std::string& page,
                                  const std::vector<std::string>& extras) {
    std::vector<childproc::Started> browsers;
    for (size_t k = 0; k < extras.size(); ++k) {
        const std::filesystem::path file = folder / ("page-" + std::to_string(k) + ".html");
        std::string html = page;
        html.insert(html.rfind("</body>"), extras[k]);
        filetree::WriteFile(file, html);
        std::vector<std::string> argv = {
            "/usr/bin/chromium",
            "--headless",
            "--disable-gpu",
            "--disable-quic",
            "--no-first-run",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--user-data-dir=" + (folder / ("chromium-profile-" + std::to_string(k))).string()};
        if (::geteuid() == 0) argv.push_back("--no-sandbox");
        argv.push_back("--dump-dom");
        argv.push_back("file://" + file.string());
        childproc::Options browser;
        browser.argv = argv;
        browsers.push_back(childproc::Start(browser));
    }
    std::vector<std::string> doms;
    for (childproc::Started& browser : browsers) {
        const childproc::Result r = childproc::Finish(browser, std::chrono::seconds(120));
        EXPECT_EQ(r.status, 0) << r.err;
        doms.push_back(r.out);
    }
    return doms;
}

struct DomCircle {
    std::string name;
    double cx = 0, cy = 0;
};

std::string Attribute(const std::string& element, const std::string& name) {
    const size_t at = element.find(" " + name + "=\"");
    if (at == std::string::npos) return "";
    const size_t start = at + name.size() + 3;
    return element.substr(start, element.find('"', start) - start);
}

std::vector<DomCircle> Circles(const std::string& dom) {
    std::vector<DomCircle> circles;
    for (size_t at = dom.find("<circle"); at != std::string::npos; at = dom.find("<circle", at + 1)) {
        const std::string e = dom.substr(at, dom.find('>', at) - at);
        circles.push_back({Attribute(e, "data-name"), std::stod(Attribute(e, "cx")), std::stod(Attribute(e, "cy"))});
    }
    return circles;
}

TEST_F(ChartFiles, HtmlPageShowsEveryStarPansZoomsAndNamesTheStarUnderThePointer) {
    const ChartLayout l = LayoutChart(TryOutReport(), Request(), MonospaceWidth);
    const std::string page = ChartHtml(l);
    EXPECT_EQ(page.find("src="), std::string::npos);  // nothing from outside
    EXPECT_EQ(page.find("href="), std::string::npos);

    // The pointer over a star shows its name and position; the wheel zooms about
    // the pointer, so that star stays where it is and the others move away from it.
    const ChartDot& star = l.dots[7];
    // Mouse events carry whole pixels.
    const double mx = std::round(star.px), my = std::round(star.py);
    char script[600];
    std::snprintf(script, sizeof script,
                  "<script>(function(){const s=document.getElementById('chart');const r=s.getBoundingClientRect();"
                  "const at={clientX:r.left+%.3f,clientY:r.top+%.3f,bubbles:true};"
                  "s.dispatchEvent(new PointerEvent('pointermove',at));"
                  "s.dispatchEvent(new WheelEvent('wheel',Object.assign({deltaY:-462.098,cancelable:true},at)));"
                  "})();</script>",
                  mx, my);
    // The page as it opens, and after the pointer and the wheel.
    const std::vector<std::string> doms = DumpDoms(folder.root, page, {"", script});
    ASSERT_EQ(doms.size(), 2u);
    const std::string& dom = doms[0];
    const std::vector<DomCircle> circles = Circles(dom);
    ASSERT_EQ(circles.size(), l.dots.size());
    for (size_t i = 0; i < circles.size(); ++i) {
        EXPECT_EQ(circles[i].name, l.dots[i].name);
        EXPECT_NEAR(circles[i].cx, l.dots[i].px, 0.001);
        EXPECT_NEAR(circles[i].cy, l.dots[i].py, 0.001);
    }
    EXPECT_NE(dom.find(">" + l.dots[0].name + "</text>"), std::string::npos);  // names drawn

    const std::string& after = doms[1];
    const std::string tip = "<div id=\"tip\" style=\"display: block;";
    ASSERT_NE(after.find(tip), std::string::npos);
    const std::string expected_tip = star.name + "\nX " + std::to_string(star.x) + "  Y " + std::to_string(star.y) +
                                     "  Z " + std::to_string(star.z) + "\nSTARMAP.TXT: " + star.name + "," +
                                     std::to_string(star.x) + "," + std::to_string(-star.y) + "," +
                                     std::to_string(star.z) + "</div>";
    EXPECT_NE(after.find(expected_tip), std::string::npos) << expected_tip;
    const std::vector<DomCircle> zoomed = Circles(after);
    ASSERT_EQ(zoomed.size(), l.dots.size());
    const double factor = std::exp(462.098 * 0.0015);  // 2.0
    for (size_t i = 0; i < zoomed.size(); ++i) {
        EXPECT_NEAR(zoomed[i].cx, mx + (l.dots[i].px - mx) * factor, 0.01);
        EXPECT_NEAR(zoomed[i].cy, my + (l.dots[i].py - my) * factor, 0.01);
    }
}

}  // namespace

namespace {

// docs/starmap.png is the chart the README's commands draw for the try-out map.
TEST_F(ChartFiles, ReadmePictureIsWhatTheReadmeCommandsDraw) {
    ChartRequest request = Request();
    request.width = 900;
    request.height = 720;
    std::string error;
    ASSERT_TRUE(WriteCairoChart(LayoutChart(TryOutReport(), request, CairoTextWidth()), ChartFormat::Png,
                                Path("readme.png"), error))
        << error;
    rgb_png::Picture drawn, committed;
    ASSERT_TRUE(rgb_png::Read(Path("readme.png"), drawn));
    ASSERT_TRUE(rgb_png::Read(std::string(QUORIN_SOURCE_DIR) + "/docs/starmap.png", committed));
    EXPECT_EQ(rgb_png::DifferingPixels(drawn, committed), 0u);
}

}  // namespace

namespace {

// A density chart counts each found star in the cell under its dot, and its PNG
// shows the counted cells in the dots' colour (the most crowded darkest) and
// nothing in the others.
TEST(ChartDensity, EachStarIsCountedInTheCellUnderItsDotAndDrawnThere) {
    const ChartLayout dots = LayoutChart(TryOutReport(), Request(ChartPlane::XZ, false), MonospaceWidth);
    ASSERT_EQ(dots.dots.size(), 100u);
    PlaneBounds bounds;
    for (const ChartDot& d : dots.dots) bounds.Add(d.u, d.v);
    ChartLayout density = LayoutDensityChart(bounds, 100, 200, Request(ChartPlane::XZ, false));
    EXPECT_EQ(density.title, "100 of 200 stars found, plane XZ, drawn as their density");
    EXPECT_EQ(density.plot.x0, dots.plot.x0);
    EXPECT_EQ(density.scale, dots.scale);
    ASSERT_TRUE(density.density);
    std::vector<uint32_t> expected(density.density->counts.size(), 0);
    for (const ChartDot& d : dots.dots) {
        AddToDensity(density, d);
        const size_t c = size_t((d.px - dots.plot.x0) / density.density->cell);
        const size_t r = size_t((d.py - dots.plot.y0) / density.density->cell);
        ++expected.at(r * size_t(density.density->cols) + c);
    }
    AddToDensity(density, dots.dots[0]);  // one star twice: the most crowded cell
    const ChartDot& twice = dots.dots[0];
    ++expected[size_t((twice.py - dots.plot.y0) / density.density->cell) * size_t(density.density->cols) +
               size_t((twice.px - dots.plot.x0) / density.density->cell)];
    EXPECT_EQ(density.density->counts, expected);

    std::string png, error;
    ASSERT_TRUE(CairoChartPng(density, png, error)) << error;
    filetree::ScratchFolder box("starmap-density");
    filetree::WriteFile(box.root / "density.png", png);
    rgb_png::Picture picture;
    ASSERT_TRUE(rgb_png::Read((box.root / "density.png").string(), picture));
    const auto at = [&](const ChartDot& d) {
        return picture.rgb.data() + (size_t(d.py) * picture.width + size_t(d.px)) * 3;
    };
    for (const ChartDot& d : dots.dots) {
        EXPECT_GE(at(d)[0], 200) << "a cell with stars is in the dots' red, lighter where fewer";
        EXPECT_LT(at(d)[1], 200);
        EXPECT_EQ(at(d)[1], at(d)[2]);
    }
    EXPECT_EQ(at(twice)[0], 200) << "the most crowded cell is the dots' own colour";
    EXPECT_EQ(at(twice)[1], 0);
    EXPECT_EQ(at(twice)[2], 0);
}

}  // namespace
