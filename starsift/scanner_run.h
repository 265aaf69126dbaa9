// One whole scanner run: usage text, key wait, the three files opened, arguments
// read, the star map walked record by record with both result files kept in step
// (star k at slot k), files closed, four counts printed. Console, key wait, file
// services and search engine come in as parameters, so a test drives a run in
// process. A failed write or close of a result file prints its CANNOT WRITE text
// and ends the run instead of the counts.
#pragma once
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "starsift/file_services.h"
#include "starsift/star_search.h"

struct ScannerIo {
    FileServices& files;
    std::ostream& out;                 // the console: exactly the run's texts
    std::function<void()> wait_key;    // returns after one key press
    StarSearch search;                 // empty: the literal SearchSectors
};

// The files' path in the data folder; an empty folder is the current directory.
std::string DataFilePath(const std::string& data_dir, const std::string& name);

// Runs the scanner on the positional arguments (program name not included) over
// the files in data_dir. Returns 0 after the counts, 1 after a failure message.
int RunScanner(const std::vector<std::string>& args, const std::string& data_dir, ScannerIo& io);
