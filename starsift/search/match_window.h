// The match window of one star identifier: generated identifiers id with
// star_id - 1e-5 <= id < star_id + 1e-5 match. Where both edges round back to
// star_id itself in float64 (|star_id| above about 2^37) that window would be
// empty and the star could never be found; there the window collapses to star_id,
// and an identifier exactly equal to it matches. Every search engine uses this.
#pragma once

namespace starsift {

struct MatchWindow {
    double low = 0.0;        // star_id - 1e-5, included
    double high = 0.0;       // star_id + 1e-5, excluded unless collapsed
    bool collapsed = false;  // low == high: only star_id itself matches
};

MatchWindow MakeMatchWindow(double star_id);

inline bool InWindow(const MatchWindow& w, double id) {
    return w.low <= id && (id < w.high || (w.collapsed && id == w.high));
}

// Largest magnitude a generated identifier can reach is (2^31 * 1e-5)^3, about
// 9.9e12; nothing beyond this bound can ever be generated.
constexpr double MAX_IDENTIFIER_BOUND = 1e14;

// False when no generated identifier can lie in the window: a NaN or infinite
// identifier, or one whose whole window lies beyond +-MAX_IDENTIFIER_BOUND.
bool WindowCanMatch(const MatchWindow& w);

}  // namespace starsift
