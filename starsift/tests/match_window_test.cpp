/*
 * Pins down which identifiers a match window accepts, and that very large identifiers can still be
 * found. The first test builds windows from single identifiers and probes their edges, where
 * rounding decides the outcome. The second takes sectors far from the origin, computes the
 * identifier of the star placed there, and searches a small box around it with the literal search
 * and with both batch methods. All of them must return exactly the position that PlaceStar gave.
 */
#include "starsift/search/match_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "starsift/fast/batch_search.h"
#include "starsift/search/sector_search.h"

using starsift::BatchOptions;
using starsift::InWindow;
using starsift::MakeMatchWindow;
using starsift::MatchWindow;
using starsift::SearchMethod;
using starsift::SearchResult;
using starsift::SearchSectorsBatch;
using starsift::StarIdentifier;
using starsift::StarPosition;

namespace {

// The window is built from star_id, and id is the value tested against it.
struct WindowCase {
    const char* name;
    double star_id, id;
    bool match;
};

TEST(MatchWindow, EdgesAndTheCollapsedWindow) {
    const double s = -4.68168955240896;
    const double p37 = 137438953472.0;  // 2^37: the edge below rounds apart, the one above back onto it
    const double far = 274877906944.0 + 0.00006103515625;  // 2^38 + one ulp: both edges round back
    const WindowCase cases[] = {
        {"low edge included", s, s - ID_SCALE, true},
        {"high edge excluded", s, s + ID_SCALE, false},
        {"just below the high edge", s, std::nextafter(s + ID_SCALE, -INFINITY), true},
        {"2^37 itself is the excluded high edge", p37, p37, false},
        {"2^37 less one ulp is the low edge", p37, std::nextafter(p37, 0.0), true},
        {"collapsed window holds its identifier", far, far, true},
        {"collapsed window: next value above", far, std::nextafter(far, INFINITY), false},
        {"collapsed window: next value below", far, std::nextafter(far, 0.0), false},
        {"negative collapsed window", -3e12, -3e12, true},
        {"NaN matches nothing", std::numeric_limits<double>::quiet_NaN(), 0.0, false},
        {"infinity matches nothing", INFINITY, 1e300, false},
    };
    for (const WindowCase& c : cases) {
        const MatchWindow w = MakeMatchWindow(c.star_id);
        EXPECT_EQ(InWindow(w, c.id), c.match) << c.name;
    }
    // The lower edge still differs from 2^37 here, so the window counts as an ordinary half-open
    // one although it leaves out 2^37 itself.
    EXPECT_FALSE(MakeMatchWindow(p37).collapsed);
    // With both edges rounded onto the identifier, a half-open window would be empty; the
    // collapsed flag makes it match that one value instead.
    EXPECT_TRUE(MakeMatchWindow(far).collapsed);
}

// A star far from the origin, whose identifier is above 2^37, is found in its own
// sector by both engines; without the collapsed window neither could ever find it.
TEST(MatchWindow, FarStarsAreFoundByBothEngines) {
    struct Far {
        int32_t X, Y, Z;
    };
    // The coordinates lie near the 32-bit limit but leave room for the box: 2100000000 + 400000 is
    // still below 2147483647.
    const Far sectors[] = {{2000000000, -2000000000, 2100000000},
                           {-2100000000, 1900000000, 1800000000},
                           {1500000000, 1500000000, -1500000000}};
    for (const Far& f : sectors) {
        StarPosition p;
        // The rest needs a real position, so a sector that holds no star ends the test here.
        ASSERT_TRUE(PlaceStar(f.X, f.Y, f.Z, p));
        const double id = StarIdentifier(p.px, p.py, p.pz);
        ASSERT_GT(std::fabs(id), 137438953472.0);
        ASSERT_TRUE(MakeMatchWindow(id).collapsed);
        ScanBox box;
        box.x_origin = f.X;
        box.y_origin = f.Y;
        box.z_origin = f.Z;
        // Ten sectors along an axis run from five steps below the origin to four above, so the
        // star's own sector is inside the box.
        box.x_range = box.y_range = box.z_range = 10;
        const SearchResult literal = SearchSectors(box, id);
        EXPECT_EQ(literal.search_status, 0) << f.X;
        EXPECT_EQ(literal.pos_x, p.px);
        EXPECT_EQ(literal.pos_y, p.py);
        EXPECT_EQ(literal.pos_z, p.pz);
        // Each method is set explicitly, so that neither goes untested through the engine's own
        // choice.
        for (SearchMethod method : {SearchMethod::Scan, SearchMethod::Pruned}) {
            SearchResult fast;
            BatchOptions options;
            options.method = method;
            ASSERT_TRUE(SearchSectorsBatch(box, &id, 1, &fast, options));
            EXPECT_EQ(fast.search_status, 0);
            EXPECT_EQ(fast.pos_x, p.px);
            EXPECT_EQ(fast.pos_y, p.py);
            EXPECT_EQ(fast.pos_z, p.pz);
        }
    }
}

}  // namespace
