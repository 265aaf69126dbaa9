// Running the sector kernel over parts of a box and checking what it reports:
// a row block (eight neighbouring Z of one X, a range of Y rows) or a stretch of
// one column (eight neighbouring Y per step). Every hit is re-placed with
// PlaceStar and its identifier tested with InWindow against the candidate windows,
// so what is recorded is exactly what the literal search would accept.
#pragma once
#include <cstdint>
#include <vector>

#include "starsift/fast/id_filter.h"
#include "starsift/fast/placement_column.h"
#include "starsift/fast/search_box.h"
#include "starsift/fast/pass_runner.h"
#include "starsift/fast/sector_kernel.h"

namespace starsift {

struct LaneTarget {
    const SearchBox* box = nullptr;
    const std::vector<MatchWindow>* windows = nullptr;
    const WindowIndex* index = nullptr;  // candidate windows, unless only_star is set
    int32_t only_star = -1;              // >= 0: the one window to test
    std::vector<ChunkMatch>* matches = nullptr;
    KernelIsa isa = KernelIsa::Portable;
};

// Sectors (i, j, k0 + l) for j in [j_begin, j_end), lanes l = 0..7 below nz.
void ScanRowBlock(const LaneTarget& target, const IdFilter& filter, uint32_t i, uint32_t j_begin, uint32_t j_end,
                  uint32_t k0);

// Sectors (i, j, k) for j in [j_begin, j_end) of one column with its constants.
void ScanColumn(const LaneTarget& target, const IdFilter& filter, uint32_t i, uint32_t k, const PlacementColumn& column,
                uint32_t j_begin, uint32_t j_end);

}  // namespace starsift
