#include "starsift/star_search.h"

StarSearch SelectStarSearch(int /*threads*/) {
    // The literal search runs on one thread, within any limit.
    return SearchSectors;
}
