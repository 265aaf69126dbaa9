// The starmap program's readers over arbitrary STARMAP.BIN, STARMAP2.BIN and
// STARMAP.TXT contents: the report, the check, the three listings, the chart's
// layout with names and the HTML page. The input is two 16-bit lengths (of the
// star map and of STARMAP2.BIN), one byte of flags (bit 0: STARMAP2.BIN exists,
// bit 1: STARMAP.TXT exists, bit 2: a box is outlined, bits 3-4: the plane, bits
// 5-7: the batch size of a walk, 1 to 8 records), then the bytes of the three
// files in turn. What must hold, besides the sanitizers: every star record is
// reported once with its slot and line state; a walk in batches gives the whole
// report; a problem names a star of the map or none; the listings and the page
// are valid UTF-8, and problem lines and the text listing hold no control byte
// but the line ends; names never overlap each other or a dot and stay inside the
// plot; a density chart of the found stars counts each of them once.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "starmap/chart_html.h"
#include "starmap/chart_layout.h"
#include "starmap/map_check.h"
#include "starmap/map_list.h"

using starmap::AddToDensity;
using starmap::ByteSource;
using starmap::ChartDot;
using starmap::ChartHtml;
using starmap::ChartLayout;
using starmap::ChartPlane;
using starmap::ChartRequest;
using starmap::CheckMap;
using starmap::CheckProblem;
using starmap::DENSITY_MAX_CELLS;
using starmap::DOT_RADIUS;
using starmap::FileBytes;
using starmap::LayoutChart;
using starmap::LayoutDensityChart;
using starmap::MapFiles;
using starmap::MapReport;
using starmap::MonospaceWidth;
using starmap::PlaneBounds;
using starmap::ProblemLine;
using starmap::ReadMapReport;
using starmap::Rect;
using starmap::ReportRecord;
using starmap::SourcesOf;
using starmap::WalkEnd;
using starmap::WalkMap;
using starmap::WriteListCsv;
using starmap::WriteListJson;
using starmap::WriteListText;
using starsift::IsStar;

namespace {

bool ValidUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const uint8_t c = uint8_t(s[i]);
        size_t n = c < 0x80                   ? 1
                   : (c >= 0xC2 && c <= 0xDF) ? 2
                   : (c >= 0xE0 && c <= 0xEF) ? 3
                   : (c >= 0xF0 && c <= 0xF4) ? 4
                                              : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((uint8_t(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// A C0 control, DEL or a C1 control (as UTF-8) anywhere in s.
bool HasControl(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        const uint8_t c = uint8_t(s[i]);
        if (c < 0x20 || c == 0x7F) return true;
        if (c == 0xC2 && i + 1 < s.size() && uint8_t(s[i + 1]) >= 0x80 && uint8_t(s[i + 1]) < 0xA0) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::ByteReader in{data, size};
    const size_t map_size = in.Take<uint16_t>(), slots_size = in.Take<uint16_t>();
    const uint8_t flags = in.Take<uint8_t>();
    const auto take = [&](size_t n) {
        n = std::min(n, in.left);
        FileBytes bytes(in.data, in.data + n);
        in.data += n;
        in.left -= n;
        return bytes;
    };
    MapFiles files;
    files.map = take(map_size);
    FileBytes slots = take(slots_size);
    FileBytes lines = take(in.left);
    if (flags & 1) files.slots = slots;
    if (flags & 2) files.lines = lines;

    const MapReport report = ReadMapReport(files);
    int64_t stars = 0;
    for (const ReportRecord& r : report.records) {
        FUZZ_CHECK(r.star < 0 || r.star == stars, "stars numbered in file order");
        if (r.star >= 0) ++stars;
        FUZZ_CHECK((r.star >= 0) == IsStar(r.record), "every star record and only those numbered");
    }
    FUZZ_CHECK(stars == report.star_count, "star count");

    std::ostringstream whole, walked;
    WriteListJson(report, whole);
    MapReport facts;
    std::vector<ReportRecord> records;
    const ByteSource* failed = nullptr;
    const int64_t batch = 1 + (flags >> 5);
    const WalkEnd end = WalkMap(
        SourcesOf(files), facts,
        [&](const std::vector<ReportRecord>& b) {
            FUZZ_CHECK(!b.empty() && int64_t(b.size()) <= batch, "batches of at most the batch size");
            records.insert(records.end(), b.begin(), b.end());
            return true;
        },
        failed, batch);
    FUZZ_CHECK(end == WalkEnd::Done, "a walk over bytes in memory ends");
    facts.records = std::move(records);
    WriteListJson(facts, walked);
    FUZZ_CHECK(walked.str() == whole.str(), "a walk in batches gives the whole report");

    for (const CheckProblem& p : CheckMap(report)) {
        FUZZ_CHECK(p.star >= -1 && p.star < report.star_count, "a problem names a star of the map");
        FUZZ_CHECK(ValidUtf8(ProblemLine(p)), "problem lines are UTF-8");
        FUZZ_CHECK(!HasControl(ProblemLine(p)), "problem lines are safe on a terminal");
    }
    for (int form = 0; form < 3; ++form) {
        std::ostringstream out;
        if (form == 0) WriteListText(report, out);
        if (form == 1) WriteListCsv(report, out);
        if (form == 2) WriteListJson(report, out);
        FUZZ_CHECK(ValidUtf8(out.str()), "listings are UTF-8");
        if (form == 0) {
            std::string text = out.str();
            std::erase(text, '\n');
            FUZZ_CHECK(!HasControl(text), "the text listing is safe on a terminal");
        }
    }
    ChartRequest request;
    request.width = 400;
    request.height = 300;
    request.names = true;
    request.plane = ChartPlane((flags >> 3) % 3);
    if (flags & 4) {
        ScanBox box;
        box.x_origin = double(int32_t(map_size * 40503u));
        box.z_origin = -double(slots_size) * 1000.0;
        box.x_range = int16_t(10 + flags);
        request.box = box;
    }
    const ChartLayout layout = LayoutChart(report, request, MonospaceWidth);
    for (size_t i = 0; i < layout.labels.size(); ++i) {
        const Rect& a = layout.labels[i].box;
        FUZZ_CHECK(a.Inside(layout.plot), "names inside the plot");
        for (size_t j = i + 1; j < layout.labels.size(); ++j)
            FUZZ_CHECK(!a.Overlaps(layout.labels[j].box), "names apart");
        for (const ChartDot& d : layout.dots)
            FUZZ_CHECK(!a.Overlaps({d.px - DOT_RADIUS, d.py - DOT_RADIUS, d.px + DOT_RADIUS, d.py + DOT_RADIUS}),
                       "names off the dots");
    }
    FUZZ_CHECK(ValidUtf8(ChartHtml(layout)), "the page is UTF-8");

    PlaneBounds bounds;
    for (const ChartDot& d : layout.dots) bounds.Add(d.u, d.v);
    ChartLayout density = LayoutDensityChart(bounds, int64_t(layout.dots.size()), report.star_count, request);
    for (const ChartDot& d : layout.dots) AddToDensity(density, d);
    uint64_t counted = 0;
    for (const uint32_t n : density.density->counts) counted += n;
    FUZZ_CHECK(counted == layout.dots.size(), "the density counts every found star once");
    FUZZ_CHECK(density.density->cols <= DENSITY_MAX_CELLS && density.density->rows <= DENSITY_MAX_CELLS,
               "the density's grid is bounded");
    return 0;
}
