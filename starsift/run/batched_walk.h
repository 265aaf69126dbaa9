// The walk of the star map with the fast engine, in batches of stars in star-map
// order, so that what the walk holds stays bounded however large the map. For
// each batch, first every star is decided without a search: filtered and
// already-mapped stars get their slot rules, every star to be searched what a
// failed search leaves (the placeholder where a file ends, the old slot and line
// elsewhere). Then the batch's stars are searched in one pass; each star found
// replaces that as soon as its result is final. The writes are queued and go out
// in large coalesced writes (runs of adjacent lines or slots, up to 1 MiB, a
// group's lines before its slots): after the part of the pass that found a star,
// or, when many wait and the pass ends soon, at its end. Console lines come out in
// star-map order, each whole, as soon as every star before it is settled and
// written: the texts of the walk star by star.
// A failed write stops the walk as it stops star by star: the stars before the
// failing one are still searched, written and shown, then its CANNOT WRITE text.
// io.stop ends the walk early with every slot and line whole and in step. A kill
// can fall between a group's lines and its slots: the lines are then ahead, each
// whole, and the next run completes the slots.
#pragma once
#include "starsift/run/scanner_run.h"
#include "starsift/run/star_map_walk.h"

namespace starsift {

struct BatchedWalk {
    const char* failure = nullptr;  // the CANNOT WRITE text of a failed write
    bool stopped = false;           // io.stop ended the walk before its end
};

// Stars per batch: about 160 bytes each while the batch is searched. A pass
// costs its stars about 200 ns each to prepare (more per star the more there are:
// sorting and indexing them) and its box a few nanoseconds a sector, so a small
// box is searched in smaller batches, about one star for every eight sectors,
// never fewer than WALK_MIN_BATCH_STARS: the passes' share of the box stays small
// while each star costs less.
constexpr int32_t WALK_BATCH_STARS = 1 << 20;
constexpr int32_t WALK_MIN_BATCH_STARS = 1 << 17;

// The stars per batch for a box, as above.
int32_t BatchStarsFor(const ScanBox& box);

BatchedWalk WalkBatched(WalkFiles& w, const ScannerIo& io, const RunSettings& settings, Counters& counts);

}  // namespace starsift
