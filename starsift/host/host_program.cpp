#include "starsift/host/host_program.h"

#include <cstdlib>
#include <iostream>
#include <unistd.h>

#include "starsift/host/host_file_services.h"
#include "starsift/host/host_key_wait.h"
#include "starsift/host/host_options.h"
#include "starsift/host/host_progress.h"
#include "starsift/host/host_stop_signals.h"
#include "starsift/run/scanner_run.h"

int RunStarsiftProgram(const std::vector<std::string>& args, const StarSearch& search) {
    const HostOptions options = ReadHostOptions(args, std::getenv("QUORIN_DATA_DIR"));
    if (!options.error.empty()) {
        std::cerr << "starsift: " << options.error << "\n"
                  << "usage: starsift [--data-dir DIR] [--threads N] "
                     "[x_origin y_origin z_origin x_range y_range z_range filter...]\n";
        return 2;
    }
    HostFileServices files;
    // Before the key the interrupt key ends the program at once: nothing is open yet.
    ScannerIo io{files, std::cout, [] {
                     WaitForKey(STDIN_FILENO);
                     InstallStopSignals();
                 },
                 search};
    io.threads = options.threads;
    io.stop = &StopFlag();
    io.progress = TerminalProgress(STDERR_FILENO);
    const int status = RunScanner(options.positional, options.data_dir, io);
    if (status == RUN_STOPPED) {
        std::cout.flush();
        EndByStopSignal();
    }
    return status;
}
