#include "starsift/search/match_window.h"

#include "starsift/search/sector_search.h"

namespace starsift {

MatchWindow MakeMatchWindow(double star_id) {
    MatchWindow w;
    w.low = star_id - ID_SCALE;
    w.high = star_id + ID_SCALE;
    w.collapsed = (w.low == w.high);
    return w;
}

bool WindowCanMatch(const MatchWindow& w) {
    // NaN fails both comparisons; infinities and far identifiers fail one.
    return w.low <= MAX_IDENTIFIER_BOUND && w.high >= -MAX_IDENTIFIER_BOUND;
}

}  // namespace starsift
