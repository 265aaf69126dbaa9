/*
 * Cuts a box along X into parts, hands them out in ascending order and merges results that may
 * return in any order, so that a star ends with the match of its earliest matching part. NextPart
 * records each part in parts_, and PartDone takes that part's index back. match_part_ holds the
 * earliest part known to match a star, and prefix_ counts the leading parts that are done. Nothing
 * here locks, so callers must serialise the calls.
 */
#include "starsift/mpi/slab_search.h"

#include <cmath>

namespace starsift {

namespace {

// The quotient BoxOrigin truncates for an axis: the box's first sector is this
// times SECTOR_SIZE, modulo 2^32.
bool OriginQuotient(double centre, int16_t range, int64_t& quotient) {
    const double q = std::trunc((centre - double(HALF_SECTOR * int32_t(range))) / double(SECTOR_SIZE));
    // Written as a negated test so that NaN fails too.
    if (!(q >= double(INT32_MIN) && q <= double(INT32_MAX))) return false;
    quotient = int64_t(q);
    return true;
}

bool CanCut(const ScanBox& box) {
    ScanBox whole;
    return SlabBox(box, 0, int32_t(uint16_t(box.x_range)), whole);
}

}  // namespace

bool SlabBox(const ScanBox& box, int32_t first_slab, int32_t slabs, ScanBox& part) {
    const int32_t nx = int32_t(uint16_t(box.x_range));
    if (slabs < 1 || first_slab < 0 || first_slab > nx - slabs) return false;
    int64_t quotient = 0;
    if (!OriginQuotient(box.x_origin, box.x_range, quotient)) return false;
    // A centre whose box starts exactly at the slab: the division and the
    // truncation give quotient + first_slab back with nothing to round.
    const int64_t q = quotient + first_slab;
    if (q > INT32_MAX) return false;
    ScanBox p = box;
    p.x_range = int16_t(slabs);
    p.x_origin = double(q) * double(SECTOR_SIZE) + double(HALF_SECTOR * slabs);
    // Compares with the origin BoxOrigin gives, wrapping modulo 2^32, so a cut that rounding has
    // shifted is refused.
    const uint32_t want = uint32_t(BoxOrigin(box.x_origin, box.x_range)) + uint32_t(first_slab) * uint32_t(SECTOR_SIZE);
    if (uint32_t(BoxOrigin(p.x_origin, p.x_range)) != want) return false;
    part = p;
    return true;
}

SlabSearch::SlabSearch(const ScanBox& box, int32_t star_count, int32_t ranks)
    : box_(box),
      slabs_(int32_t(uint16_t(box.x_range))),
      slab_sectors_(uint64_t(uint16_t(box.y_range)) * uint16_t(box.z_range)),
      whole_box_only_(!CanCut(box)),
      dispenser_(whole_box_only_ ? 1 : slabs_, ranks),
      match_part_(size_t(star_count > 0 ? star_count : 0), -1),
      match_(match_part_.size()),
      settled_(match_part_.size(), false),
      unmatched_(int32_t(match_part_.size())) {}

bool SlabSearch::NextPart(BoxPart& part) {
    // Skipped slabs count as done at once: with 10 slabs and 6 handed out, 4 are added here and
    // the 6 as their parts come back.
    if (unmatched_ == 0 && !dispenser_.Empty()) {
        // Every star has a match before the slabs left: they need no search.
        slabs_done_ += uint64_t(slabs_ - slabs_handed_);
        slabs_handed_ = slabs_;
        dispenser_.Drop();
    }
    if (dispenser_.Empty()) return false;
    const ItemRange range = dispenser_.Next();
    BoxPart p;
    p.index = int32_t(parts_.size());
    if (whole_box_only_) {
        p.box = box_;
        parts_.push_back({slabs_, false});
        slabs_handed_ = slabs_;
    } else {
        if (!SlabBox(box_, range.first, range.count, p.box)) return false;
        parts_.push_back({range.count, false});
        slabs_handed_ += range.count;
    }
    for (int32_t s = 0; s < int32_t(match_part_.size()); ++s)
        if (match_part_[size_t(s)] < 0) p.stars.push_back(s);
    part = std::move(p);
    return true;
}

void SlabSearch::PartDone(int32_t index, const std::vector<int32_t>& stars, const std::vector<SearchResult>& results,
                          std::vector<std::pair<int32_t, SearchResult>>& settled) {
    if (index < 0 || index >= int32_t(parts_.size()) || parts_[size_t(index)].done) return;
    parts_[size_t(index)].done = true;
    slabs_done_ += uint64_t(parts_[size_t(index)].slabs);
    for (size_t i = 0; i < stars.size() && i < results.size(); ++i) {
        const size_t s = size_t(stars[i]);
        if (s >= match_part_.size() || settled_[s] || results[i].search_status != 0) continue;
        if (match_part_[s] >= 0 && match_part_[s] < index) continue;  // an earlier part holds its first match
        // Only a first match lowers the count: when part 2 reports a star and part 1 reports it
        // later, match_part_ goes from 2 to 1 and unmatched_ stays.
        if (match_part_[s] < 0) --unmatched_;
        match_part_[s] = index;
        match_[s] = results[i];
    }
    while (prefix_ < int32_t(parts_.size()) && parts_[size_t(prefix_)].done) ++prefix_;
    // Only when no slab is left to hand out and each part is back can a star be final without a
    // match.
    const bool covered = prefix_ == int32_t(parts_.size()) && dispenser_.Empty();
    for (size_t s = 0; s < match_part_.size(); ++s) {
        if (settled_[s]) continue;
        // A match is final once each part up to its own is done. With parts 0 and 2 done, prefix_
        // is 1 and a match in part 2 waits for part 1.
        const bool found = match_part_[s] >= 0 && match_part_[s] < prefix_;
        if (!found && !(covered && match_part_[s] < 0)) continue;
        settled_[s] = true;
        ++settled_count_;
        settled.emplace_back(int32_t(s), found ? match_[s] : SearchResult{});
    }
}

}  // namespace starsift
