/*
 * Advances one cursor through the items; with 100 items and 4 ranks the batches begin 6, 5, 5, 5,
 * 4.
 */
#include "starsift/mpi/batch_dispenser.h"

namespace starsift {

ItemRange BatchDispenser::Next() {
    const int64_t left = int64_t(items_) - next_;
    if (left <= 0) return {next_, 0};
    int64_t count = left / (4 * int64_t(ranks_));
    if (count < 1) count = 1;
    const ItemRange range{next_, int32_t(count)};
    next_ += int32_t(count);
    return range;
}

}  // namespace starsift
