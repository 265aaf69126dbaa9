// What a run with these arguments would do, without doing it: the box they give,
// how the arguments were read where that differs from what they say, how many
// stars of the star map need a search (and how many are already mapped or passed
// over by the filter), the engine the run would choose and its time as estimated
// by the engine's cost model. Only reads: STARMAP.BIN, and STARMAP2.BIN when it
// exists, both opened read-only.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "starsift/files/file_services.h"
#include "starsift/run/scanner_settings.h"

namespace starsift {

// How an argument was read where it says something else: text that is no plain
// decimal number, a number beyond 32 bits, a range outside 10..32767.
std::vector<std::string> ArgumentNotes(const std::vector<std::string>& args);

// The box in words: "centre X 3797120 Y 4352112 Z -925018 (Y as given), 100 x 100 x 100 sectors".
std::string BoxText(const ScanBox& box);

struct StarTally {
    bool map_read = false;  // STARMAP.BIN could be opened
    int32_t records = 0, stars = 0;
    int32_t search = 0, reprise = 0, already_mapped = 0, filtered = 0;
    std::vector<double> ids;  // of the stars to search
};

StarTally TallyStars(FileServices& files, const std::string& data_dir, const RunSettings& settings);

// Prints the plan; returns 0.
int PrintPlan(const std::vector<std::string>& args, FileServices& files, const std::string& data_dir, int threads,
              std::ostream& out);

}  // namespace starsift
