// starmap: the star-map files of a data folder listed, checked or charted. It
// opens STARMAP.BIN, STARMAP2.BIN and STARMAP.TXT read-only, reads them in
// batches of records (its memory does not grow with the files) and writes
// nothing but the chart it is asked for.
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "files/terminal_text.h"
#include "starmap/chart_html.h"
#include "starmap/chart_layout.h"
#include "starmap/command_line.h"
#include "starmap/host_chart_cairo.h"
#include "starmap/host_files.h"
#include "starmap/map_check.h"
#include "starmap/map_list.h"
#include "quorin_version.h"
#include "starsift/run/scanner_run.h"

using starmap::AddToDensity;
using starmap::ByteSource;
using starmap::CairoChartPng;
using starmap::CairoTextWidth;
using starmap::CHART_DOT_LIMIT;
using starmap::ChartDot;
using starmap::ChartFormat;
using starmap::ChartHtml;
using starmap::ChartLayout;
using starmap::ChartPictureHtml;
using starmap::ChartRequest;
using starmap::CheckProblem;
using starmap::CutRecordOffset;
using starmap::DotOf;
using starmap::LayoutChartDots;
using starmap::LayoutDensityChart;
using starmap::ListFormat;
using starmap::ListWriter;
using starmap::MapReport;
using starmap::MapSources;
using starmap::MissingFileProblems;
using starmap::MonospaceWidth;
using starmap::OutputFile;
using starmap::PlaneBounds;
using starmap::ProblemLine;
using starmap::ReadOutcome;
using starmap::ReadStarmapOptions;
using starmap::RecordProblems;
using starmap::ReleaseChartFonts;
using starmap::ReportRecord;
using starmap::SlotState;
using starmap::SourceFile;
using starmap::STARMAP_USAGE;
using starmap::StarmapCommand;
using starmap::StarmapOptions;
using starmap::TailProblems;
using starmap::WalkEnd;
using starmap::WalkMap;
using starmap::WriteCairoChart;
using starsift::DATA_END_SIZE;
using starsift::DataFilePath;
using starsift::DecodeInt32;
using starsift::STAR_RECORD_SIZE;

namespace {

// The same value as a file error: the two are told apart by the output, problems on standard
// output and file errors on standard error.
constexpr int STATUS_PROBLEMS = 1;    // check found the files out of step
constexpr int STATUS_FILE_ERROR = 1;  // a file could not be read or written
constexpr int STATUS_USAGE = 2;       // a command line it cannot use

// Returns the status so that a caller can report and return in one expression.
int Fail(const std::string& what) {
    std::cerr << "starmap: " << safetext::TerminalText(what) << "\n";
    return STATUS_FILE_ERROR;
}

// The three files opened for a walk in batches: STARMAP.BIN must be there,
// the result files may be missing.
struct MapFilesOnHost {
    // The arrays run in parallel: 0 the map, 1 the slots, 2 the lines. The sources read through
    // the elements of files, so this object must outlive every walk.
    std::string paths[3];
    SourceFile files[3];
    MapSources sources;
};

// False (after the message) when STARMAP.BIN is missing or a file that is there
// cannot be read.
bool OpenFiles(const std::string& data_dir, MapFilesOnHost& m) {
    const char* names[3] = {"STARMAP.BIN", "STARMAP2.BIN", "STARMAP.TXT"};
    for (int i = 0; i < 3; ++i) {
        m.paths[i] = DataFilePath(data_dir, names[i]);
        std::string error;
        const ReadOutcome outcome = m.files[i].Open(m.paths[i], error);
        // Absence is accepted only for the two result files. Their SourceFile then stays unopened
        // and gives a source that does not exist.
        if (outcome == ReadOutcome::Read || (outcome == ReadOutcome::Absent && i > 0)) continue;
        Fail("cannot read " + m.paths[i] + ": " + error);
        return false;
    }
    m.sources.map = m.files[0].Source();
    m.sources.slots = m.files[1].Source();
    m.sources.lines = m.files[2].Source();
    // A map whose length cannot hold the whole records its data end announces has
    // lost its end: listed or checked, it would look like a shorter map.
    uint8_t head[DATA_END_SIZE];
    // Too short to hold a data end, so there is nothing to compare; such a map, an empty one
    // included, passes here.
    if (m.sources.map.length < DATA_END_SIZE) return true;
    // A short read without an error text means that the file shrank after its length was taken.
    if (m.sources.map.read(0, head, DATA_END_SIZE) != DATA_END_SIZE) {
        Fail("cannot read " + m.paths[0] + ": " +
             (m.files[0].error().empty() ? "it is shorter than it was" : m.files[0].error()));
        return false;
    }
    const int32_t data_end = DecodeInt32(head);
    // The result is where the cut record starts. If that is 64 bytes past the data end and 10
    // bytes follow, the message says 10 bytes into record 2, as records count from 0.
    if (const std::optional<int64_t> at = CutRecordOffset(m.sources.map.length, data_end)) {
        Fail(m.paths[0] + " is cut short: it ends " + std::to_string(m.sources.map.length - *at) +
             " bytes into record " + std::to_string((*at - DATA_END_SIZE) / STAR_RECORD_SIZE) +
             ", which its data end " + std::to_string(data_end) +
             " counts among its records; a map holds whole 32-byte records");
        return false;
    }
    return true;
}

// One walk over the files; false (after the message) when a read failed.
bool Walk(MapFilesOnHost& m, MapReport& facts, const std::function<bool(const std::vector<ReportRecord>&)>& each) {
    // Set to the source that failed, one of the three in m.sources. Comparing addresses turns it
    // back into the index that finds the path and the error text. Every other end of the walk
    // returns true, so a callback that stops early must keep its own record of why.
    const ByteSource* failed = nullptr;
    if (WalkMap(m.sources, facts, each, failed) != WalkEnd::ReadFailed) return true;
    const int i = failed == &m.sources.map ? 0 : failed == &m.sources.slots ? 1 : 2;
    Fail("cannot read " + m.paths[i] + ": " + m.files[i].error());
    return false;
}

int List(MapFilesOnHost& m, ListFormat format) {
    MapReport facts;
    // The JSON listing names the number of stars before the records: counted first.
    if (format == ListFormat::Json && !Walk(m, facts, [](const std::vector<ReportRecord>&) { return true; }))
        return STATUS_FILE_ERROR;
    // For text and CSV the facts are still empty at this point; only the JSON head follows a
    // counting walk.
    ListWriter writer(format, std::cout);
    writer.Head(facts);
    const bool walked = Walk(m, facts, [&](const std::vector<ReportRecord>& batch) {
        for (const ReportRecord& r : batch) writer.Record(r);
        // False once the output has failed, so that no more records are read for a listing nobody
        // receives.
        return std::cout.good();
    });
    if (!walked) return STATUS_FILE_ERROR;
    writer.Tail();
    // Buffered bytes may fail only when they are flushed, so the state is tested after this.
    std::cout.flush();
    return std::cout.good() ? 0 : Fail("cannot write the listing");
}

int Check(MapFilesOnHost& m) {
    int64_t problems = 0, found = 0;
    // Prints and counts in one place, so that the total at the end matches the lines above it.
    const auto print = [&](const std::vector<CheckProblem>& lines) {
        for (const CheckProblem& p : lines) std::cout << ProblemLine(p) << "\n";
        problems += int64_t(lines.size());
    };
    MapReport facts;
    // The missing files are reported before the walk, so these two facts are taken from the
    // sources by hand.
    facts.slots_exist = m.sources.slots.exists;
    facts.lines_exist = m.sources.lines.exists;
    print(MissingFileProblems(facts));
    std::vector<CheckProblem> lines;
    const bool walked = Walk(m, facts, [&](const std::vector<ReportRecord>& batch) {
        lines.clear();
        for (const ReportRecord& r : batch) {
            RecordProblems(r, facts, lines);
            // Adds 1 or 0. A record with a negative star number is no star and must not count, or
            // the sum below would not add up.
            found += r.star >= 0 && r.slot.state == SlotState::Found;
        }
        print(lines);
        return true;
    });
    if (!walked) return STATUS_FILE_ERROR;
    // Needs the star count and the file lengths that the walk has gathered, so it cannot come
    // earlier.
    print(TailProblems(facts));
    // For 10 stars with 7 found this reads "in step: 10 stars, 7 found, 3 without a position".
    if (problems == 0)
        std::cout << "in step: " << facts.star_count << " stars, " << found << " found, " << facts.star_count - found
                  << " without a position\n";
    else
        std::cout << problems << (problems == 1 ? " problem" : " problems") << " in " << facts.star_count << " stars\n";
    std::cout.flush();
    return problems == 0 ? 0 : STATUS_PROBLEMS;
}

bool WriteHtml(const std::string& page, const std::string& out) {
    OutputFile file;
    // Stops at the first step that fails, whose reason is then in file.error(). An uncommitted
    // file is dropped by the destructor, and the old page stays.
    if (file.Open(out) && file.Write(page.data(), page.size()) && file.Commit()) return true;
    Fail(file.error());
    return false;
}

// The found stars as dots, as long as there are at most CHART_DOT_LIMIT of them;
// beyond that, their density, counted in a second walk.
int Chart(MapFilesOnHost& m, const StarmapOptions& o) {
    ChartRequest request;
    request.width = o.width;
    request.height = o.height;
    request.plane = o.plane;
    request.box = o.box;
    request.names = o.names;
    std::vector<ChartDot> dots;
    PlaneBounds bounds;
    int64_t found = 0;
    MapReport facts;
    const bool walked = Walk(m, facts, [&](const std::vector<ReportRecord>& batch) {
        for (const ReportRecord& r : batch) {
            std::optional<ChartDot> d = DotOf(r, o.plane);
            if (!d) continue;
            // Bounds grow for every found star, also beyond the limit, because the density layout
            // is built from them. This must come before the dot is moved away.
            bounds.Add(d->u, d->v);
            // The first star over the limit frees all the dots gathered so far: swapping with an
            // empty vector gives the memory back, where clear() would keep it. Later stars find
            // the vector empty and are only counted, so memory stays bounded however large the map
            // is.
            if (++found <= CHART_DOT_LIMIT) dots.push_back(std::move(*d));
            else if (!dots.empty()) std::vector<ChartDot>().swap(dots);
        }
        return true;
    });
    if (!walked) return STATUS_FILE_ERROR;

    std::string error;
    // Exactly CHART_DOT_LIMIT stars are still drawn as dots, matching the test in the walk.
    if (found <= CHART_DOT_LIMIT) {
        // This page is laid out with MonospaceWidth and never touches Cairo, so there are no fonts
        // to release.
        if (o.chart_format == ChartFormat::Html)
            return WriteHtml(ChartHtml(LayoutChartDots(std::move(dots), facts.star_count, request, MonospaceWidth)),
                             o.out)
                       ? 0
                       : STATUS_FILE_ERROR;
        // The width function is a temporary that dies with this statement, so Cairo is free to be
        // released on the next.
        const bool written =
            WriteCairoChart(LayoutChartDots(std::move(dots), facts.star_count, request, CairoTextWidth()),
                            o.chart_format, o.out, error);
        ReleaseChartFonts();
        return written ? 0 : Fail(error);
    }

    // Needs the bounds and both totals of the finished first walk. The second walk then only fills
    // in the counts, with the same DotOf and plane, so that each star falls within those bounds.
    ChartLayout layout = LayoutDensityChart(bounds, found, facts.star_count, request);
    const bool counted = Walk(m, facts, [&](const std::vector<ReportRecord>& batch) {
        for (const ReportRecord& r : batch)
            if (const std::optional<ChartDot> d = DotOf(r, o.plane)) AddToDensity(layout, *d);
        return true;
    });
    if (!counted) return STATUS_FILE_ERROR;
    bool written;
    if (o.chart_format == ChartFormat::Html) {
        std::string png;
        written = CairoChartPng(layout, png, error) && WriteHtml(ChartPictureHtml(layout, png), o.out);
        // WriteHtml prints its own message and leaves error empty, so only a failure of the
        // drawing is reported here; otherwise one failure could give two messages.
        if (!written && !error.empty()) Fail(error);
    } else {
        written = WriteCairoChart(layout, o.chart_format, o.out, error);
        if (!written) Fail(error);
    }
    // Both branches above draw through Cairo, the HTML page by way of its PNG.
    ReleaseChartFonts();
    return written ? 0 : STATUS_FILE_ERROR;
}

}  // namespace

int main(int argc, char** argv) {
    const StarmapOptions o =
        ReadStarmapOptions(std::vector<std::string>(argv + 1, argv + argc), std::getenv("QUORIN_DATA_DIR"));
    // Tested before the command, so a command line with an error runs nothing. The usage goes to
    // standard error here and to standard output for --help.
    if (!o.error.empty()) {
        std::cerr << "starmap: " << safetext::TerminalText(o.error) << "\n" << STARMAP_USAGE;
        return STATUS_USAGE;
    }
    if (o.command == StarmapCommand::Help) {
        std::cout << STARMAP_USAGE;
        return 0;
    }
    if (o.command == StarmapCommand::Version) {
        std::cout << "starmap " << QUORIN_VERSION << "\n";
        return 0;
    }
    // Opened only after help and version have returned, so those two work without a data folder.
    MapFilesOnHost files;
    if (!OpenFiles(o.data_dir, files)) return STATUS_FILE_ERROR;
    switch (o.command) {
        case StarmapCommand::List: return List(files, o.format);
        case StarmapCommand::Check: return Check(files);
        case StarmapCommand::Chart: return Chart(files, o);
        default: return STATUS_USAGE;
    }
}
