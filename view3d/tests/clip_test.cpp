#include "view3d/clip.h"

#include <gtest/gtest.h>

#include <vector>

using view3d::Carry;
using view3d::Clip;
using view3d::ClipCapacity;
using view3d::CrossingParameter;

namespace {

// A vertex is inside when q >= 0. A crossing point is labelled 10 * m + i after the
// inside vertex m and the outside vertex i it lies between.
struct Labelled {
    float q;
    int label;
};

std::vector<int> ClipLabels(const std::vector<Labelled>& in, int capacity = 32) {
    std::vector<Labelled> out(static_cast<size_t>(capacity));
    const int n = Clip(
        in.data(), static_cast<int>(in.size()), out.data(), capacity, [](const Labelled& v) { return v.q >= 0.0f; },
        [](const Labelled& m, const Labelled& i) {
            return Labelled{0.0f, 10 * m.label + i.label};
        });
    std::vector<int> labels;
    for (int k = 0; k < n; ++k) labels.push_back(out[static_cast<size_t>(k)].label);
    return labels;
}

struct ClipCase {
    const char* name;
    std::vector<float> q;  // vertex k gets label k
    std::vector<int> expected;
};

TEST(ClipRule, KeepsDropsAndCutsByNeighbours) {
    const ClipCase cases[] = {
        {"all inside", {1, 0, 2, 3}, {0, 1, 2, 3}},
        {"all outside", {-1, -2, -3}, {}},
        {"one outside between two inside", {1, -1, 1}, {0, 1, 21, 2}},
        {"two outside", {1, 2, -1, -1}, {0, 1, 12, 3}},
        {"first vertex outside", {-1, 1, 2, 3}, {30, 10, 1, 2, 3}},
        {"only the last inside", {-1, -1, 2}, {20, 21, 2}},
        {"alternating hexagon", {1, -1, 1, -1, 1, -1}, {0, 1, 21, 2, 23, 43, 4, 45, 5}},
        // Every outside vertex becomes two crossings: the most a pass can yield.
        {"weaving twelve",
         {1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1},
         {0, 1, 21, 2, 23, 43, 4, 45, 65, 6, 67, 87, 8, 89, 109, 10, 111, 11}},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Labelled> in;
        for (size_t k = 0; k < c.q.size(); ++k) in.push_back({c.q[k], static_cast<int>(k)});
        const std::vector<int> labels = ClipLabels(in);
        EXPECT_EQ(labels, c.expected);
        EXPECT_LE(labels.size(), static_cast<size_t>(ClipCapacity(static_cast<int>(c.q.size()))));
    }
}

TEST(ClipRule, NeverWritesMoreThanTheCapacity) {
    std::vector<Labelled> in;
    for (int k = 0; k < 6; ++k) in.push_back({k % 2 == 0 ? 1.0f : -1.0f, k});
    EXPECT_EQ(ClipLabels(in, 4), (std::vector<int>{0, 1, 21, 2}));
    EXPECT_EQ(ClipLabels(in, 0), std::vector<int>{});
    // Sized by ClipCapacity, the whole result fits.
    EXPECT_EQ(ClipLabels(in, ClipCapacity(6)).size(), 9u);
}

TEST(ClipRule, CrossingLiesOnTheBoundary) {
    // From q = 3 (inside) to q = -1 (outside) the boundary 1 is half way.
    const float t = CrossingParameter(1.0f, 3.0f, -1.0f);
    EXPECT_EQ(t, 0.5f);
    EXPECT_EQ(Carry(t, 10.0f, 30.0f), 20.0f);
    EXPECT_EQ(Carry(t, -4.0f, 4.0f), 0.0f);
    EXPECT_EQ(CrossingParameter(10.0f, 10.0f, 5.0f), 0.0f);  // inside vertex on the boundary
    EXPECT_EQ(Carry(0.25f, 35.0f, 135.0f), 60.0f);
}

}  // namespace
