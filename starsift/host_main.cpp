// The starsift program: host options, then one scanner run on the console.
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "starsift/host_file_services.h"
#include "starsift/host_key_wait.h"
#include "starsift/host_options.h"
#include "starsift/scanner_run.h"

// Reads the options, ends with status 2 if they are faulty, and otherwise returns what RunScanner
// returns. The key wait is handed over as a callback, so the run decides when to pause, and the
// thread count serves only to select the search.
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
    ScannerIo io{files, std::cout, [] { WaitForKey(STDIN_FILENO); }, SelectStarSearch(options.threads)};
    return RunScanner(options.positional, options.data_dir, io);
}
