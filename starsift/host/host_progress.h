// The progress of a long search, drawn on one line of standard error when that is
// a terminal: a bar, the share of sectors searched, the stars found so far and the
// time left as estimated from the time so far. Drawn from a quarter of a second
// into the search on, at most ten times a second, and cleared before console text,
// so standard output never holds any of it. Before the first bar a heading line
// (the box searched); when the whole search has ended the bar gives way to a line
// that stays: how many stars were found and how many lie outside the box. A search
// too short for a bar shows none of these.
#pragma once
#include <cstdint>
#include <string>

#include "starsift/run/scanner_run.h"

namespace starsift {

// Hooks that draw on fd when it is a terminal; empty hooks otherwise. `heading`,
// when not empty, is the line written before the first bar.
starsift::ProgressHooks TerminalProgress(int fd, const std::string& heading = "");

// The line that ends a whole search of `seconds`.
std::string DoneLine(int32_t found, int32_t not_found, double seconds);

// The bar's text for the given progress after `seconds` of searching.
std::string ProgressLine(const starsift::SearchProgress& p, double seconds);

}  // namespace starsift
