// The progress of a long search, drawn on one line of standard error when that is
// a terminal: a bar, the share of sectors searched, the stars placed and the time
// left as estimated from the time so far. Drawn from a quarter of a second into
// the search on, at most ten times a second, and cleared before console text and
// at the end, so standard output never holds any of it.
#pragma once
#include <cstdint>
#include <string>

#include "starsift/run/scanner_run.h"

// Hooks that draw on fd when it is a terminal; empty hooks otherwise.
ProgressHooks TerminalProgress(int fd);

// The bar's text for the given progress after `seconds` of searching.
std::string ProgressLine(const SearchProgress& p, double seconds);
