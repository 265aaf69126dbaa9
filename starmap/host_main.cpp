// starmap: the star-map files of a data folder listed, checked or charted. It
// opens STARMAP.BIN, STARMAP2.BIN and STARMAP.TXT read-only and writes nothing but
// the chart it is asked for.
#include <cstdlib>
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

namespace {

constexpr int STATUS_PROBLEMS = 1;    // check found the files out of step
constexpr int STATUS_FILE_ERROR = 1;  // a file could not be read or written
constexpr int STATUS_USAGE = 2;       // a command line it cannot use

int Fail(const std::string& what) {
    std::cerr << "starmap: " << safetext::TerminalText(what) << "\n";
    return STATUS_FILE_ERROR;
}

// The three files; false (after the message) when one exists and cannot be read.
bool ReadFiles(const std::string& data_dir, MapFiles& files) {
    std::string error;
    const std::string map_path = DataFilePath(data_dir, "STARMAP.BIN");
    if (ReadWholeFile(map_path, files.map, error) != ReadOutcome::Read) {
        Fail("cannot read " + map_path + ": " + error);
        return false;
    }
    const auto read_result = [&](const char* name, std::optional<FileBytes>& into) {
        const std::string path = DataFilePath(data_dir, name);
        FileBytes bytes;
        switch (ReadWholeFile(path, bytes, error)) {
            case ReadOutcome::Read: into = std::move(bytes); return true;
            case ReadOutcome::Absent: return true;
            case ReadOutcome::Failed: break;
        }
        Fail("cannot read " + path + ": " + error);
        return false;
    };
    return read_result("STARMAP2.BIN", files.slots) && read_result("STARMAP.TXT", files.lines);
}

int Check(const MapReport& report) {
    const std::vector<CheckProblem> problems = CheckMap(report);
    for (const CheckProblem& p : problems) std::cout << ProblemLine(p) << "\n";
    int64_t found = 0;
    for (const ReportRecord& r : report.records) found += r.star >= 0 && r.slot.state == SlotState::Found;
    if (problems.empty())
        std::cout << "in step: " << report.star_count << " stars, " << found << " found, " << report.star_count - found
                  << " without a position\n";
    else
        std::cout << problems.size() << (problems.size() == 1 ? " problem" : " problems") << " in " << report.star_count
                  << " stars\n";
    std::cout.flush();
    return problems.empty() ? 0 : STATUS_PROBLEMS;
}

int Chart(const MapReport& report, const StarmapOptions& o) {
    ChartRequest request;
    request.width = o.width;
    request.height = o.height;
    request.plane = o.plane;
    request.box = o.box;
    request.names = o.names;
    std::string error;
    if (o.chart_format == ChartFormat::Html) {
        const std::string page = ChartHtml(LayoutChart(report, request, MonospaceWidth));
        OutputFile file;
        if (!file.Open(o.out) || !file.Write(page.data(), page.size()) || !file.Commit()) return Fail(file.error());
    } else {
        const bool written =
            WriteCairoChart(LayoutChart(report, request, CairoTextWidth()), o.chart_format, o.out, error);
        ReleaseChartFonts();
        if (!written) return Fail(error);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const StarmapOptions o =
        ReadStarmapOptions(std::vector<std::string>(argv + 1, argv + argc), std::getenv("QUORIN_DATA_DIR"));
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
    MapFiles files;
    if (!ReadFiles(o.data_dir, files)) return STATUS_FILE_ERROR;
    const MapReport report = ReadMapReport(files);
    switch (o.command) {
        case StarmapCommand::List:
            if (o.format == ListFormat::Csv) WriteListCsv(report, std::cout);
            else if (o.format == ListFormat::Json) WriteListJson(report, std::cout);
            else WriteListText(report, std::cout);
            std::cout.flush();
            return std::cout.good() ? 0 : Fail("cannot write the listing");
        case StarmapCommand::Check: return Check(report);
        case StarmapCommand::Chart: return Chart(report, o);
        default: return STATUS_USAGE;
    }
}
