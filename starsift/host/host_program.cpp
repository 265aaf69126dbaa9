#include "starsift/host/host_program.h"

#include <cstdlib>
#include <iostream>
#include <unistd.h>

#include "starsift/host/host_file_services.h"
#include "starsift/host/host_key_wait.h"
#include "starsift/host/host_options.h"
#include "starsift/host/host_processors.h"
#include "starsift/host/host_progress.h"
#include "starsift/host/host_stop_signals.h"
#include "starsift/fast/search_box.h"
#include "starsift/run/scan_plan.h"
#include "starsift/run/scanner_run.h"
#include "files/terminal_text.h"
#include "quorin_version.h"

namespace starsift {

namespace {

const char* const USAGE =
    "usage: starsift [--data-dir DIR] [--threads N] [--plan] "
    "[x_origin y_origin z_origin x_range y_range z_range filter...]\n";

// What --help adds to the usage line: the program in a few lines, then the
// options from their table.
const char* const HELP_INTRO =
    "\n"
    "Recovers star positions from their identifiers by searching a box of sectors, and keeps\n"
    "STARMAP2.BIN and STARMAP.TXT in step with STARMAP.BIN. It shows its usage text, waits for\n"
    "a key, then scans.\n"
    "\n";
constexpr size_t HELP_COLUMN = 19;

}  // namespace

int RunStarsiftProgram(const std::vector<std::string>& args, const StarSearch& search, const ProgramSeams& seams) {
    const HostOptions options = ReadHostOptions(args, std::getenv("QUORIN_DATA_DIR"));
    if (!options.error.empty()) {
        std::cerr << "starsift: " << safetext::TerminalText(options.error) << "\n" << USAGE;
        return 2;
    }
    if (options.help) {
        std::cout << USAGE << HELP_INTRO << options::OptionList(StarsiftOptionTable(), HELP_COLUMN);
        return 0;
    }
    if (options.version) {
        std::cout << "starsift " << QUORIN_VERSION << "\n";
        return 0;
    }
    // By default the search runs on the processors this process is granted.
    starsift::UseGrantedProcessors();
    HostFileServices files;
    if (options.plan) return PrintPlan(options.positional, files, options.data_dir, options.threads, std::cout);
    // On a terminal, arguments read otherwise than they say are named before the
    // key, and a long search names its box above its progress bar.
    const bool terminal = isatty(STDERR_FILENO) == 1;
    std::string notes;
    if (terminal)
        for (const std::string& note : ArgumentNotes(options.positional)) notes += "\nstarsift: note: " + note;
    // Before the key the interrupt key ends the program at once: nothing is open yet.
    ScannerIo io{files, std::cout,
                 [&notes] {
                     if (!notes.empty()) std::cerr << notes << "\n" << std::flush;
                     WaitForKey(STDIN_FILENO);
                     InstallStopSignals();
                 },
                 search};
    io.threads = options.threads;
    io.search_batch = seams.search_batch;
    io.stop = &StopFlag();
    const ScanBox box = ReadSettings(options.positional).box;
    io.progress = TerminalProgress(STDERR_FILENO, "searching the box " + BoxText(box) + " (" +
                                                      std::to_string(SectorCount(MakeSearchBox(box))) + " sectors)");
    io.note = [](const std::string& text) { std::cerr << "starsift: " << text << "\n" << std::flush; };
    const int status = RunScanner(options.positional, options.data_dir, io);
    if (status == RUN_STOPPED) {
        std::cout.flush();
        if (seams.stopped)
            if (const int instead = seams.stopped(); instead >= 0) return instead;
        EndByStopSignal();
    }
    return status;
}

}  // namespace starsift
