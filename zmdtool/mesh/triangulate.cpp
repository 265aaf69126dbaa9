#include "zmdtool/mesh/triangulate.h"

#include <cmath>

namespace zmdtool {

namespace {

struct Point2 {
    double x, y;
};

double Cross(Point2 a, Point2 b, Point2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// True when p lies inside or on the triangle a, b, c of positive orientation.
bool InsideOrOn(Point2 p, Point2 a, Point2 b, Point2 c) {
    return Cross(a, b, p) >= 0.0 && Cross(b, c, p) >= 0.0 && Cross(c, a, p) >= 0.0;
}

}  // namespace

FacePoint NewellNormal(const FacePoint* points, int count) {
    FacePoint n = {0.0, 0.0, 0.0};
    for (int i = 0; i < count; ++i) {
        const FacePoint& a = points[i];
        const FacePoint& b = points[(i + 1) % count];
        n[0] += (a[1] - b[1]) * (a[2] + b[2]);
        n[1] += (a[2] - b[2]) * (a[0] + b[0]);
        n[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    return n;
}

bool TriangulateFace(const std::vector<FacePoint>& points, std::vector<std::array<int, 3>>& triangles) {
    const int n = static_cast<int>(points.size());
    if (n < 3) return true;
    const FacePoint normal = NewellNormal(points.data(), n);
    // Drop the axis along which the normal is largest; its sign keeps the winding
    // counter-clockwise in the plane that remains.
    int axis = 0;
    for (int a = 1; a < 3; ++a) {
        if (std::fabs(normal[a]) > std::fabs(normal[axis])) axis = a;
    }
    const int u = (axis + 1) % 3;
    const int v = (axis + 2) % 3;
    const double sign = normal[axis] < 0.0 ? -1.0 : 1.0;
    std::vector<Point2> flat(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) flat[i] = Point2{points[i][u], sign * points[i][v]};

    std::vector<int> left(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) left[i] = i;
    bool clipped = n <= LARGEST_EAR_CLIPPED_FACE;
    while (clipped && left.size() > 3) {
        const int m = static_cast<int>(left.size());
        int ear = -1;
        // From the second corner on, so that a convex face becomes the fan from its
        // first corner.
        for (int step = 0; step < m && ear < 0; ++step) {
            const int i = (step + 1) % m;
            const int a = left[(i + m - 1) % m], b = left[i], c = left[(i + 1) % m];
            if (!(Cross(flat[a], flat[b], flat[c]) > 0.0)) continue;  // reflex or flat corner
            bool empty = true;
            for (int j = 0; j < m && empty; ++j) {
                const int p = left[j];
                if (p == a || p == b || p == c) continue;
                // A corner at the same place as one of the ear's own corners (the two
                // sides of the cut into a face with a hole) does not block it.
                const Point2 q = flat[p];
                if ((q.x == flat[a].x && q.y == flat[a].y) || (q.x == flat[b].x && q.y == flat[b].y) ||
                    (q.x == flat[c].x && q.y == flat[c].y)) {
                    continue;
                }
                empty = !InsideOrOn(q, flat[a], flat[b], flat[c]);
            }
            if (empty) ear = i;
        }
        if (ear < 0) {
            clipped = false;
            break;
        }
        triangles.push_back({left[(ear + m - 1) % m], left[ear], left[(ear + 1) % m]});
        left.erase(left.begin() + ear);
    }
    for (size_t k = 1; k + 1 < left.size(); ++k) triangles.push_back({left[0], left[k], left[k + 1]});
    return clipped;
}

}  // namespace zmdtool
