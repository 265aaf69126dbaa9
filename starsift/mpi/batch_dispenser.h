// Handing out the parts of one search to the ranks in batches, on demand: each
// rank that is free takes the next items (the box's X slabs) in order, so that
// results become final in the order the console wants them. Parts differ in cost
// (a slab where every star is already found costs nothing, one where none is
// costs the whole slab for every star), so batches shrink as the items run out
// (guided self-scheduling): a batch is the items left divided by four times the
// ranks, at least one, so the last batches are single items and no rank is left
// with a long tail while the others wait.
#pragma once
#include <cstdint>

namespace starsift {

struct ItemRange {
    int32_t first = 0;  // index of the first item of the batch
    int32_t count = 0;  // 0: no items left
};

class BatchDispenser {
public:
    BatchDispenser(int32_t items, int32_t ranks) : items_(items), ranks_(ranks > 0 ? ranks : 1) {}
    ItemRange Next();
    bool Empty() const { return next_ >= items_; }
    // Hands out nothing more: the items left need no search.
    void Drop() { next_ = items_; }

private:
    int32_t items_ = 0;
    int32_t ranks_ = 1;
    int32_t next_ = 0;
};

}  // namespace starsift
