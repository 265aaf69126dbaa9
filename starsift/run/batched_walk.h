// The walk of the star map with the fast engine. First every star is decided in
// star-map order without a search: filtered and already-mapped stars get their
// slot rules at once, every star to be searched what a failed search leaves (the
// placeholder where a file ends, the old slot and line elsewhere). Then all those
// stars are searched in one pass; each star found is written in place the moment
// its result is final. Console lines come out in star-map order, each whole, as
// soon as every star before it is settled: the texts of the walk star by star.
// A failed write stops the walk (its CANNOT WRITE text); io.stop ends it early
// with every slot and line whole and in step.
#pragma once
#include "starsift/run/scanner_run.h"
#include "starsift/run/star_map_walk.h"

struct BatchedWalk {
    const char* failure = nullptr;  // the CANNOT WRITE text of a failed write
    bool stopped = false;           // io.stop ended the walk before its end
};

BatchedWalk WalkBatched(WalkFiles& w, const ScannerIo& io, const RunSettings& settings, Counters& counts);
