// One whole scanner run: usage text, key wait, the three files opened, arguments
// read, the star map walked record by record with both result files kept in step
// (star k at slot k), files closed, four counts printed. Console, key wait, file
// services and search engine come in as parameters, so a test drives a run in
// process. A failed write or close of a result file prints its CANNOT WRITE text
// and ends the run instead of the counts. Star names and every other text from a
// file or an argument reach the console terminal-safe (safe_text.h and
// files/terminal_text.h): control bytes as \xNN, ordinary names byte for byte; the files keep the names as the
// star map has them. A finished run leaves both result files holding its stars'
// slots and lines and nothing after them.
//
// By default every star that needs a search is searched in one pass of the fast
// engine: the slots and lines go out in large coalesced writes, each such star's
// holding what a failed search leaves until it is found; a star found is written
// within a few hundredths of a second of being final (with every write queued
// before it), and the console lines come out in star-map order as the stars
// before them are settled and written, the same texts as star by star. Set, `stop` ends the run early with every slot
// and line whole and in step (RUN_STOPPED, no counts); a later run completes it.
//
// The run holds an exclusive lock on both result files from opening them to
// closing them. While another run holds it, this run says so (note) and waits;
// `stop` ends the wait. A result file that another run creates between this run's
// open and its create is opened; one that is not a regular file is refused as a
// file that cannot be opened or created.
#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "starsift/fast/batch_search.h"
#include "starsift/files/file_services.h"
#include "starsift/search/star_search.h"

namespace starsift {

struct ProgressHooks {
    std::function<void(const SearchProgress&)> show;  // now and then while the search runs
    std::function<void()> clear;                      // before console text, and when the search ends
    // Once, when a search of every star that needed one has ended: how many were
    // found and how many not (those lie outside the box).
    std::function<void(int32_t found, int32_t not_found)> done;
};

struct ScannerIo {
    FileServices& files;
    std::ostream& out;               // the console: exactly the run's texts
    std::function<void()> wait_key;  // returns after one key press
    StarSearch search;               // star by star with this engine; empty: the fast engine
    int threads = 0;                 // the fast engine's threads; 0: every processor
    int32_t batch_stars = 0;         // the fast engine's stars per batch; 0: BatchStarsFor the box
    // Searches each batch of the fast engine instead of SearchSectorsBatch on this
    // process (a host that spreads the search over other processes); empty: here.
    BatchSearchFunction search_batch = {};
    const std::atomic<bool>* stop = nullptr;
    ProgressHooks progress = {};
    // One line for standard error, where the run has something to say beyond its
    // specified texts (it waits for another run, a file is not a regular file).
    std::function<void(const std::string&)> note = {};
    // The time, for how long console text and the writes of stars found may wait;
    // empty: the steady clock. A test that stops it makes every write wait for
    // the end of its pass.
    std::function<std::chrono::steady_clock::time_point()> clock = {};
};

// RunScanner's status when `stop` ended the run before the counts.
constexpr int RUN_STOPPED = 2;

// The files' path in the data folder; an empty folder is the current directory.
std::string DataFilePath(const std::string& data_dir, const std::string& name);

// Runs the scanner on the positional arguments (program name not included) over
// the files in data_dir. Returns 0 after the counts, 1 after a failure message,
// RUN_STOPPED when stopped.
int RunScanner(const std::vector<std::string>& args, const std::string& data_dir, ScannerIo& io);

}  // namespace starsift
