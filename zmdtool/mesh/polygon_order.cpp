#include "zmdtool/mesh/polygon_order.h"

#include <algorithm>
#include <cmath>
#include <queue>
#include <unordered_map>
#include <utility>

#include "display/display.h"
#include "model/model_drawing.h"
#include "view3d/camera.h"
#include "view3d/polygon.h"

using display::FRAME_BYTES;
using display::SCREEN_WIDTH;
using model::PlaceEye;
using view3d::Vec3f;

namespace zmdtool {
namespace {

struct Requirement {
    uint32_t before, after;
    double weight;  // pixels
};

// One pixel that a polygon paints, with the polygon's depth there and how much
// that depth changes over a pixel.
struct Paint {
    uint32_t pixel;
    uint32_t polygon;
    double depth;
    double slack;
};

// Hands visit every pixel that each polygon paints at the camera, polygon by
// polygon in list order: each drawn alone by the editor's rasterizer, with its
// plane's depth along the pixel's ray (within the depths of its corners). The
// camera is set; the frame buffer is the caller's. Equal inputs give equal
// pixels and depths, so two walks see the same ones.
template <typename Visit>
void PaintedPixels(const std::vector<ImportedPolygon>& polygons, uint8_t* frame, Visit&& visit) {
    const double right[3] = {camera.cosYaw, 0.0, camera.sinYaw};
    const double down[3] = {camera.sinYaw * camera.sinPitch, camera.cosPitch, -camera.cosYaw * camera.sinPitch};
    const double forward[3] = {-camera.sinYaw * camera.cosPitch, camera.sinPitch, camera.cosYaw * camera.cosPitch};
    const double eye[3] = {camera.cameraPosition.x, camera.cameraPosition.y, camera.cameraPosition.z};
    for (size_t i = 0; i < polygons.size(); ++i) {
        const ImportedPolygon& polygon = polygons[i];
        const int n = polygon.count;
        double q[4][3];
        double nearest = INFINITY, farthest = -INFINITY;
        double low[2] = {INFINITY, INFINITY}, high[2] = {-INFINITY, -INFINITY};
        bool inFront = true;
        for (int k = 0; k < n; ++k) {
            const double w[3] = {polygon.x[k] - eye[0], polygon.y[k] - eye[1], polygon.z[k] - eye[2]};
            for (int a = 0; a < 3; ++a) {
                const double* axis = a == 0 ? right : a == 1 ? down : forward;
                q[k][a] = w[0] * axis[0] + w[1] * axis[1] + w[2] * axis[2];
            }
            nearest = std::min(nearest, q[k][2]);
            farthest = std::max(farthest, q[k][2]);
            inFront = inFront && q[k][2] >= 1.0;
            for (int a = 0; a < 2 && inFront; ++a) {
                const double s = (a == 0 ? SCREEN_CENTRE_X : SCREEN_CENTRE_Y) + camera.focalLength * q[k][a] / q[k][2];
                low[a] = std::min(low[a], s);
                high[a] = std::max(high[a], s);
            }
        }
        if (!(nearest < INFINITY) || !(farthest > -INFINITY)) continue;
        // A picture smaller than a pixel paints the pixels its corners round to,
        // wherever its plane lies there: it goes by its depth alone.
        if (inFront) {
            double twice = 0.0;
            for (int k = 0; k < n; ++k) {
                const double* a = q[k];
                const double* b = q[(k + 1) % n];
                twice += (a[0] / a[2]) * (b[1] / b[2]) - (b[0] / b[2]) * (a[1] / a[2]);
            }
            const double area = std::fabs(twice) / 2.0 * camera.focalLength * camera.focalLength;
            if (area < 1.0) continue;
        }
        // The plane through the corners: normal . q = d, the Newell normal through the centroid.
        double normal[3] = {0.0, 0.0, 0.0}, centre[3] = {0.0, 0.0, 0.0};
        for (int k = 0; k < n; ++k) {
            const double* a = q[k];
            const double* b = q[(k + 1) % n];
            normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
            normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
            normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
            for (int c = 0; c < 3; ++c) centre[c] += a[c] / n;
        }
        const double d = normal[0] * centre[0] + normal[1] * centre[1] + normal[2] * centre[2];
        auto depthAt = [&](double column, double row) {
            // The ray t ((column - 160) / f, (row - 100) / f, 1) meets the plane at t.
            const double along = normal[0] * (column - SCREEN_CENTRE_X) / camera.focalLength +
                                 normal[1] * (row - SCREEN_CENTRE_Y) / camera.focalLength + normal[2];
            const double t = d / along;
            return std::isfinite(t) && t > 0.0 ? std::clamp(t, nearest, farthest) : farthest;
        };

        int32_t left = ViewWindow.left, rightEdge = ViewWindow.right, top = ViewWindow.top, bottom = ViewWindow.bottom;
        if (inFront) {
            // Clamped as doubles first: a picture may reach far beyond any int.
            auto within = [](double value, int32_t lowest, int32_t highest) {
                return static_cast<int32_t>(
                    std::clamp(value, static_cast<double>(lowest), static_cast<double>(highest)));
            };
            left = within(std::floor(low[0]) - 2.0, ViewWindow.left, ViewWindow.right);
            rightEdge = within(std::ceil(high[0]) + 2.0, ViewWindow.left, ViewWindow.right);
            top = within(std::floor(low[1]) - 2.0, ViewWindow.top, ViewWindow.bottom);
            bottom = within(std::ceil(high[1]) + 2.0, ViewWindow.top, ViewWindow.bottom);
        }
        DrawPolygon(polygon.x, polygon.y, polygon.z, polygon.count, 1);
        for (int32_t row = top; row <= bottom; ++row) {
            for (int32_t column = left; column <= rightEdge; ++column) {
                uint8_t& pixel = frame[row * SCREEN_WIDTH + column];
                if (pixel == 0) continue;
                pixel = 0;
                const double t = depthAt(column, row);
                const double slack =
                    std::min(std::fabs(depthAt(column + 1, row) - t) + std::fabs(depthAt(column, row + 1) - t),
                             farthest - nearest);
                visit(Paint{static_cast<uint32_t>(row * SCREEN_WIDTH + column), static_cast<uint32_t>(i), t, slack});
            }
        }
    }
}

// What the depths at every pixel require: a polygon clearly behind the nearest
// one there is drawn before it, one requirement a pixel; two polygons within
// their slack of each other tie. Opposite requirements of a pair cancel out.
// conflicts gets the pairs that require each other both ways (polygons that pierce
// each other), weighted by the pixels the lesser way holds: no order gets those right.
// Two walks over the painted pixels: the first finds each pixel's nearest polygon
// (the first in list order among equally near ones), the second counts the pairs.
// The memory is a frame of pixels and the pairs, however many polygons cover a
// pixel. Requirements come out in the order of their pairs, lower numbers first.
std::vector<Requirement> RequirementsOf(const std::vector<ImportedPolygon>& polygons, uint8_t* frame,
                                        std::vector<Requirement>& conflicts) {
    constexpr uint32_t NONE = UINT32_MAX;
    std::vector<Paint> nearest(FRAME_BYTES, Paint{0, NONE, 0.0, 0.0});
    PaintedPixels(polygons, frame, [&](const Paint& paint) {
        Paint& near = nearest[paint.pixel];
        if (near.polygon == NONE || paint.depth < near.depth) near = paint;
    });
    // For each pair (lower number, higher number): the pixels where the lower one
    // must come first, and those where the higher one must.
    std::unordered_map<uint64_t, std::pair<uint64_t, uint64_t>> pairs;
    PaintedPixels(polygons, frame, [&](const Paint& paint) {
        const Paint& near = nearest[paint.pixel];
        if (!(paint.depth - near.depth > paint.slack + near.slack)) return;
        const uint32_t one = std::min(paint.polygon, near.polygon), other = std::max(paint.polygon, near.polygon);
        auto& counts = pairs[uint64_t(one) << 32 | other];
        ++(paint.polygon == one ? counts.first : counts.second);
    });
    std::vector<std::pair<uint64_t, std::pair<uint64_t, uint64_t>>> sorted(pairs.begin(), pairs.end());
    pairs = {};
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Requirement> requirements;
    for (const auto& [key, counts] : sorted) {
        const uint32_t one = static_cast<uint32_t>(key >> 32), other = static_cast<uint32_t>(key);
        const double oneFirst = static_cast<double>(counts.first), otherFirst = static_cast<double>(counts.second);
        if (oneFirst > otherFirst) requirements.push_back({one, other, oneFirst - otherFirst});
        if (otherFirst > oneFirst) requirements.push_back({other, one, otherFirst - oneFirst});
        if (oneFirst > 0.0 && otherFirst > 0.0) conflicts.push_back({one, other, std::min(oneFirst, otherFirst)});
    }
    return requirements;
}

// Moves single polygons to the place in order where their unmet requirements
// weigh least, while any move helps (at most a few rounds over all polygons).
void Improve(const std::vector<uint32_t>& firstOut, const std::vector<uint32_t>& after,
             const std::vector<double>& weight, const std::vector<Requirement>& requirements,
             std::vector<uint32_t>& order) {
    const size_t count = order.size();
    // The requirements on each polygon: who must come before it.
    std::vector<uint32_t> firstIn(count + 1, 0);
    for (const Requirement& r : requirements) ++firstIn[r.after + 1];
    for (size_t i = 0; i < count; ++i) firstIn[i + 1] += firstIn[i];
    std::vector<uint32_t> next(firstIn.begin(), firstIn.end() - 1);
    std::vector<uint32_t> before(requirements.size());
    std::vector<double> beforeWeight(requirements.size());
    for (const Requirement& r : requirements) {
        before[next[r.after]] = r.before;
        beforeWeight[next[r.after]++] = r.weight;
    }
    std::vector<uint32_t> at(count);
    for (size_t k = 0; k < count; ++k) at[order[k]] = static_cast<uint32_t>(k);
    // A change of the cost at a place among the others: (place, change).
    std::vector<std::pair<uint32_t, double>> changes;
    std::vector<uint32_t> slots;
    for (int round = 0; round < 8; ++round) {
        bool moved = false;
        for (size_t k = 0; k < count; ++k) {
            const uint32_t v = order[k];
            const uint32_t from = at[v];
            // Places among the others: slot s puts v before the polygon at s.
            auto placeOf = [&](uint32_t u) { return at[u] < from ? at[u] : at[u] - 1; };
            changes.clear();
            double cost = 0.0;  // at slot 0: every polygon that must come before is after
            for (uint32_t e = firstIn[v]; e < firstIn[v + 1]; ++e) {
                cost += beforeWeight[e];
                changes.push_back({placeOf(before[e]) + 1, -beforeWeight[e]});
            }
            for (uint32_t e = firstOut[v]; e < firstOut[v + 1]; ++e)
                changes.push_back({placeOf(after[e]) + 1, weight[e]});
            if (changes.empty()) continue;
            std::sort(changes.begin(), changes.end());
            slots.assign({0u, from});
            for (const auto& change : changes) {
                if (change.first < count) slots.push_back(change.first);
            }
            std::sort(slots.begin(), slots.end());
            slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
            double here = 0.0, best = INFINITY;
            uint32_t bestSlot = from;
            size_t c = 0;
            for (const uint32_t slot : slots) {
                while (c < changes.size() && changes[c].first <= slot) cost += changes[c++].second;
                if (slot == from) here = cost;
                if (cost < best) best = cost, bestSlot = slot;
            }
            if (!(best < here - 1e-9)) continue;
            // Move v from its place to bestSlot among the others.
            if (bestSlot < from) {
                for (uint32_t s = from; s > bestSlot; --s) order[s] = order[s - 1], at[order[s]] = s;
            } else {
                for (uint32_t s = from; s < bestSlot; ++s) order[s] = order[s + 1], at[order[s]] = s;
            }
            order[bestSlot] = v;
            at[v] = bestSlot;
            moved = true;
        }
        if (!moved) break;
    }
}

// Cuts polygon along the plane of blade into the parts on either side of it, each
// of 3 or 4 corners (a part of 5 becomes a triangle and a quadrilateral), in the
// polygon's winding and colour; the corners on the cut are the same on both sides.
// Empty when the plane does not cross the polygon.
std::vector<ImportedPolygon> CutByPlane(const ImportedPolygon& polygon, const ImportedPolygon& blade) {
    double normal[3] = {0.0, 0.0, 0.0}, centre[3] = {0.0, 0.0, 0.0};
    for (int k = 0; k < blade.count; ++k) {
        const int j = (k + 1) % blade.count;
        normal[0] += (double(blade.y[k]) - blade.y[j]) * (double(blade.z[k]) + blade.z[j]);
        normal[1] += (double(blade.z[k]) - blade.z[j]) * (double(blade.x[k]) + blade.x[j]);
        normal[2] += (double(blade.x[k]) - blade.x[j]) * (double(blade.y[k]) + blade.y[j]);
        centre[0] += double(blade.x[k]) / blade.count;
        centre[1] += double(blade.y[k]) / blade.count;
        centre[2] += double(blade.z[k]) / blade.count;
    }
    const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    if (!(length > 0.0) || !std::isfinite(length)) return {};
    double side[4];
    double size = 0.0;
    bool above = false, below = false;
    for (int k = 0; k < polygon.count; ++k) {
        side[k] = (normal[0] * (polygon.x[k] - centre[0]) + normal[1] * (polygon.y[k] - centre[1]) +
                   normal[2] * (polygon.z[k] - centre[2])) /
                  length;
        size = std::max(size, std::fabs(side[k]));
    }
    // Corners within a millionth of the polygon's reach of the plane lie on it.
    for (int k = 0; k < polygon.count; ++k) {
        if (std::fabs(side[k]) <= 1e-6 * size) side[k] = 0.0;
        above = above || side[k] > 0.0;
        below = below || side[k] < 0.0;
    }
    if (!above || !below) return {};
    std::vector<ImportedPolygon> parts;
    for (const double sign : {1.0, -1.0}) {
        float x[6], y[6], z[6];
        int n = 0;
        for (int k = 0; k < polygon.count; ++k) {
            const int j = (k + 1) % polygon.count;
            if (sign * side[k] >= 0.0) x[n] = polygon.x[k], y[n] = polygon.y[k], z[n] = polygon.z[k], ++n;
            if ((side[k] > 0.0 && side[j] < 0.0) || (side[k] < 0.0 && side[j] > 0.0)) {
                // The crossing, always from the corner with the positive side, so that
                // both parts get the very same point.
                const int from = side[k] > 0.0 ? k : j, to = side[k] > 0.0 ? j : k;
                const double t = side[from] / (side[from] - side[to]);
                x[n] = static_cast<float>(polygon.x[from] + t * (double(polygon.x[to]) - polygon.x[from]));
                y[n] = static_cast<float>(polygon.y[from] + t * (double(polygon.y[to]) - polygon.y[from]));
                z[n] = static_cast<float>(polygon.z[from] + t * (double(polygon.z[to]) - polygon.z[from]));
                ++n;
            }
        }
        if (n < 3) return {};
        auto part = [&](std::initializer_list<int> corners) {
            ImportedPolygon p;
            p.colour = polygon.colour;
            for (const int c : corners) {
                p.x[p.count] = x[c], p.y[p.count] = y[c], p.z[p.count] = z[c];
                ++p.count;
            }
            parts.push_back(p);
        };
        if (n == 3) part({0, 1, 2});
        if (n == 4) part({0, 1, 2, 3});
        if (n == 5) part({0, 1, 2}), part({0, 2, 3, 4});
    }
    return parts;
}

}  // namespace

void OrderForView(std::vector<ImportedPolygon>& polygons, double yawDegrees, double pitchDegrees, size_t room) {
    if (polygons.size() < 2) return;
    // The editor's start camera turned to the view, drawing into a frame of its own;
    // the shared camera and frame are given back as they were.
    const Camera savedCamera = camera;
    uint8_t* const savedFrame = FrameBuffer;
    std::vector<uint8_t> frame(FRAME_BYTES, 0);
    FrameBuffer = frame.data();
    InitRowOffsets();
    camera = Camera{};
    InitCameraConstants();
    camera.nearDistance = 1.0f;
    camera.yaw = static_cast<float>(yawDegrees);
    camera.pitch = static_cast<float>(pitchDegrees);
    UpdateCameraTrig();
    PlaceEye(Vec3f{}, static_cast<float>(START_VIEW_DISTANCE));
    std::vector<Requirement> conflicts;
    std::vector<Requirement> requirements = RequirementsOf(polygons, frame.data(), conflicts);
    // Polygons that pierce each other are cut along each other's planes while the
    // budget leaves room, the pairs that cost the most pixels first; then the
    // requirements of the parts are found again.
    for (int round = 0; round < 4 && room > 0 && !conflicts.empty(); ++round) {
        std::stable_sort(conflicts.begin(), conflicts.end(),
                         [](const Requirement& a, const Requirement& b) { return a.weight > b.weight; });
        std::vector<bool> cut(polygons.size(), false);
        const size_t before = polygons.size();
        for (const Requirement& c : conflicts) {
            if (room == 0) break;
            if (cut[c.before] || cut[c.after]) continue;
            // The one of the two that the other's plane crosses.
            for (const auto& [piece, blade] : {std::make_pair(c.before, c.after), std::make_pair(c.after, c.before)}) {
                std::vector<ImportedPolygon> parts = CutByPlane(polygons[piece], polygons[blade]);
                if (parts.empty() || parts.size() - 1 > room) continue;
                room -= parts.size() - 1;
                cut[piece] = cut[blade] = true;
                polygons[piece] = parts[0];
                polygons.insert(polygons.end(), parts.begin() + 1, parts.end());
                break;
            }
        }
        if (polygons.size() == before) break;
        conflicts.clear();
        requirements = RequirementsOf(polygons, frame.data(), conflicts);
    }
    const size_t count = polygons.size();
    // The depth of each polygon's centroid, for the order where nothing is required.
    std::vector<double> depth(count, 0.0);
    for (size_t i = 0; i < count; ++i) {
        const ImportedPolygon& p = polygons[i];
        for (int k = 0; k < p.count; ++k) {
            depth[i] += ((p.x[k] - camera.cameraPosition.x) * -camera.sinYaw * camera.cosPitch +
                         (p.y[k] - camera.cameraPosition.y) * camera.sinPitch +
                         (p.z[k] - camera.cameraPosition.z) * camera.cosYaw * camera.cosPitch) /
                        p.count;
        }
    }
    camera = savedCamera;
    FrameBuffer = savedFrame;

    // The requirements of each polygon, and on it.
    std::vector<uint32_t> firstOut(count + 1, 0);
    for (const Requirement& r : requirements) ++firstOut[r.before + 1];
    for (size_t i = 0; i < count; ++i) firstOut[i + 1] += firstOut[i];
    std::vector<uint32_t> next(firstOut.begin(), firstOut.end() - 1);
    std::vector<uint32_t> after(requirements.size());
    std::vector<double> weight(requirements.size());
    std::vector<uint32_t> unmet(count, 0);      // requirements on it from polygons not yet placed
    std::vector<double> unmetArea(count, 0.0);  // and their weight
    for (const Requirement& r : requirements) {
        after[next[r.before]] = r.after;
        weight[next[r.before]++] = r.weight;
        ++unmet[r.after];
        unmetArea[r.after] += r.weight;
    }

    // Farthest first among the polygons that nothing unplaced must precede.
    using Entry = std::pair<double, uint32_t>;  // depth, and the lower number first
    auto farther = [](const Entry& x, const Entry& y) {
        return x.first < y.first || (x.first == y.first && x.second > y.second);
    };
    std::priority_queue<Entry, std::vector<Entry>, decltype(farther)> ready(farther);
    for (uint32_t i = 0; i < count; ++i) {
        if (unmet[i] == 0) ready.push({depth[i], i});
    }
    std::vector<bool> placed(count, false);
    std::vector<uint32_t> order;
    order.reserve(count);
    while (order.size() < count) {
        uint32_t chosen = 0;
        if (!ready.empty()) {
            chosen = ready.top().second;
            ready.pop();
            if (placed[chosen]) continue;
        } else {
            // A circle: the polygon whose unmet requirements weigh least.
            bool found = false;
            for (uint32_t i = 0; i < count; ++i) {
                if (placed[i]) continue;
                if (!found || unmetArea[i] < unmetArea[chosen] ||
                    (unmetArea[i] == unmetArea[chosen] && depth[i] > depth[chosen])) {
                    chosen = i;
                    found = true;
                }
            }
        }
        placed[chosen] = true;
        order.push_back(chosen);
        for (uint32_t e = firstOut[chosen]; e < firstOut[chosen + 1]; ++e) {
            const uint32_t later = after[e];
            if (placed[later]) continue;
            unmetArea[later] -= weight[e];
            if (--unmet[later] == 0) ready.push({depth[later], later});
        }
    }
    Improve(firstOut, after, weight, requirements, order);
    std::vector<ImportedPolygon> sorted;
    sorted.reserve(count);
    for (const uint32_t i : order) sorted.push_back(polygons[i]);
    polygons = std::move(sorted);
}

}  // namespace zmdtool
