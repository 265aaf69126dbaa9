// The starsift program: host options, then one scanner run on the console with
// the fast engine, its progress on a terminal's standard error, and a clean end
// on the stop signals once the key is pressed.
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "starsift/host_file_services.h"
#include "starsift/host_key_wait.h"
#include "starsift/host_options.h"
#include "starsift/host_progress.h"
#include "starsift/host_stop_signals.h"
#include "starsift/scanner_run.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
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
                 {}};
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
