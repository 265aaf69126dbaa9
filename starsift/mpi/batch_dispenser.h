// Handing out the stars of one search to the ranks in batches, on demand: each
// rank that is free takes the next stars in star-map order, so that the console
// lines, which come out in star-map order, follow the search closely. Stars differ
// in cost by orders of magnitude (a star found in the box's first sectors ends at
// once, one not found costs the whole box), so batches shrink as the stars run
// out (guided self-scheduling): a batch is the stars left divided by four times
// the ranks, at least one, so the last batches are single stars and no rank is
// left with a long tail while the others wait.
#pragma once
#include <cstdint>

namespace rank_run {

struct StarRange {
    int32_t first = 0;  // index of the first star of the batch
    int32_t count = 0;  // 0: no stars left
};

class BatchDispenser {
public:
    BatchDispenser(int32_t stars, int32_t ranks) : stars_(stars), ranks_(ranks > 0 ? ranks : 1) {}
    StarRange Next();
    bool Empty() const { return next_ >= stars_; }

private:
    int32_t stars_ = 0;
    int32_t ranks_ = 1;
    int32_t next_ = 0;
};

}  // namespace rank_run
