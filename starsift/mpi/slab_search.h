// One search of many stars over a box, cut into parts that ranks search apart:
// each part is a run of the box's X slabs (X is the outer axis of the visit
// order, so every sector of a part comes before every sector of the next part)
// searched for the stars that have no match in an earlier part yet. A star's
// result is its match in the first part that has one, final once every part
// before that one is done, and "not found" once every part is done without one:
// exactly the first match in visit order that SearchSectors gives for it alone.
// Once every star has a match, the parts still to come need no search.
//
// Pure bookkeeping; who searches a part (the host's ranks) is not its concern.
// Stars are numbered 0 .. star_count - 1.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "starsift/mpi/batch_dispenser.h"
#include "starsift/search/sector_search.h"

namespace starsift {

// The scan box whose sectors are the X slabs first_slab .. first_slab + slabs - 1
// of box, Y and Z as in box: false when no centre gives it.
bool SlabBox(const ScanBox& box, int32_t first_slab, int32_t slabs, ScanBox& part);

struct BoxPart {
    int32_t index = 0;  // in the order parts are handed out, which is visit order
    ScanBox box;        // the part's own scan box
    std::vector<int32_t> stars;
};

class SlabSearch {
public:
    SlabSearch(const ScanBox& box, int32_t star_count, int32_t ranks);

    // The next part to search; false when none is left to hand out.
    bool NextPart(BoxPart& part);
    // The results of part `index`, for its stars in its order; the stars whose
    // results are final now are added to `settled`.
    void PartDone(int32_t index, const std::vector<int32_t>& stars, const std::vector<starsift::SearchResult>& results,
                  std::vector<std::pair<int32_t, starsift::SearchResult>>& settled);
    // Every star settled.
    bool AllSettled() const { return settled_count_ == int32_t(settled_.size()); }
    // No part is left to hand out (the box is handed out, or every star has a match).
    bool Exhausted() const { return dispenser_.Empty() || unmatched_ == 0; }
    uint64_t SectorsDone() const { return slabs_done_ * slab_sectors_; }
    uint64_t SectorsTotal() const { return uint64_t(slabs_) * slab_sectors_; }

private:
    struct Part {
        int32_t slabs = 0;
        bool done = false;
    };
    ScanBox box_;
    int32_t slabs_ = 0;
    uint64_t slab_sectors_ = 0;
    bool whole_box_only_ = false;  // the box cannot be cut: one part, the box itself
    BatchDispenser dispenser_;
    std::vector<Part> parts_;
    int32_t prefix_ = 0;  // parts 0 .. prefix_ - 1 are done
    uint64_t slabs_done_ = 0;
    int32_t slabs_handed_ = 0;
    std::vector<int32_t> match_part_;  // the first part known to hold the star's match; -1: none
    std::vector<starsift::SearchResult> match_;
    std::vector<bool> settled_;
    int32_t settled_count_ = 0;
    int32_t unmatched_ = 0;  // stars without a known match
};

}  // namespace starsift
