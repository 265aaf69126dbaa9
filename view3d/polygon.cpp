#include "view3d/polygon.h"

#include "display/display.h"
#include "view3d/camera.h"
#include "view3d/clip.h"
#include "view3d/line.h"
#include "view3d/rounding.h"
#include "view3d/row_fill.h"

using view3d::Carry;
using view3d::Clip;
using view3d::ClipCapacity;
using view3d::CrossingParameter;
using view3d::FillRows;
using view3d::PaintRow;
using view3d::RoundToInt32;

namespace {

struct CameraCorner {
    float u, v, depth;  // u and v already scaled by the focal length
};

struct ScreenPointF {
    float x, y;
};

struct ScreenPoint {
    int32_t x, y;
};

// Working lists, each sized for the most vertices the pass before it can hand on.
constexpr int MAX_CORNERS = 4;
constexpr int NEAR_CAPACITY = ClipCapacity(MAX_CORNERS);
constexpr int TOP_CAPACITY = ClipCapacity(NEAR_CAPACITY);
constexpr int BOTTOM_CAPACITY = ClipCapacity(TOP_CAPACITY);
constexpr int LEFT_CAPACITY = ClipCapacity(BOTTOM_CAPACITY);
constexpr int SCREEN_CAPACITY = ClipCapacity(LEFT_CAPACITY);

CameraCorner corners[MAX_CORNERS];
CameraCorner nearClipped[NEAR_CAPACITY];
ScreenPointF projected[NEAR_CAPACITY];
ScreenPoint projectedRounded[NEAR_CAPACITY];
ScreenPointF topClipped[TOP_CAPACITY];
ScreenPointF bottomClipped[BOTTOM_CAPACITY];
ScreenPointF leftClipped[LEFT_CAPACITY];
ScreenPointF rightClipped[SCREEN_CAPACITY];
ScreenPoint screenPolygon[SCREEN_CAPACITY];

void ToCamera(float x, float y, float z, CameraCorner& out) {
    const float dx = x - camera.cameraPosition.x;
    const float dy = y - camera.cameraPosition.y;
    const float dz = z - camera.cameraPosition.z;
    out.u = dz * camera.focalSinYaw + dx * camera.focalCosYaw;
    const float w = dz * camera.cosYaw - dx * camera.sinYaw;
    out.depth = w * camera.cosPitch + dy * camera.sinPitch;
    out.v = dy * camera.focalCosPitch - w * camera.focalSinPitch;
}

int ClipNear(const CameraCorner* in, int n) {
    const float nearDistance = camera.nearDistance;
    return Clip(
        in, n, nearClipped, NEAR_CAPACITY, [nearDistance](const CameraCorner& c) { return c.depth >= nearDistance; },
        [nearDistance](const CameraCorner& m, const CameraCorner& i) {
            const float t = CrossingParameter(nearDistance, m.depth, i.depth);
            return CameraCorner{Carry(t, m.u, i.u), Carry(t, m.v, i.v), nearDistance};
        });
}

// One window pass on y (top, bottom) or x (left, right); `keepAbove` selects
// whether the inside lies at or above the boundary value.
template <bool OnY, bool KeepAbove>
int ClipWindowEdge(const ScreenPointF* in, int n, ScreenPointF* out, int capacity, float b) {
    return Clip(
        in, n, out, capacity,
        [b](const ScreenPointF& p) {
            const float q = OnY ? p.y : p.x;
            return KeepAbove ? q >= b : q <= b;
        },
        [b](const ScreenPointF& m, const ScreenPointF& i) {
            if (OnY) return ScreenPointF{Carry(CrossingParameter(b, m.y, i.y), m.x, i.x), b};
            return ScreenPointF{b, Carry(CrossingParameter(b, m.x, i.x), m.y, i.y)};
        });
}

int32_t Limit(int32_t value, int32_t low, int32_t high) { return value < low ? low : (value > high ? high : value); }

// The right-edge output, rounded. For finite coordinates every vertex already lies
// in the window; the limit keeps a polygon whose coordinates overflowed into
// infinities or NaNs from marking outline pixels outside it.
int RoundWindowPolygon(const ScreenPointF* in, int n) {
    for (int k = 0; k < n; ++k) {
        screenPolygon[k].x = Limit(RoundToInt32(in[k].x), ViewWindow.left, ViewWindow.right);
        screenPolygon[k].y = Limit(RoundToInt32(in[k].y), ViewWindow.top, ViewWindow.bottom);
    }
    return n;
}

// Projects the camera-space list: r = 1 / depth, x = r * U + 160, y = r * V + 100,
// kept as floats and rounded.
void ProjectList(const CameraCorner* list, int count) {
    for (int k = 0; k < count; ++k) {
        const float r = 1.0f / list[k].depth;
        const float x = r * list[k].u + SCREEN_CENTRE_X;
        const float y = r * list[k].v + SCREEN_CENTRE_Y;
        projected[k] = {x, y};
        projectedRounded[k] = {RoundToInt32(x), RoundToInt32(y)};
    }
}

}  // namespace

void DrawPolygon(const float* xs, const float* ys, const float* zs, uint16_t count, uint8_t colour) {
    if (count < 3 || count > MAX_CORNERS) return;
    const int n = count;

    int inFront = 0;
    for (int k = 0; k < n; ++k) {
        ToCamera(xs[k], ys[k], zs[k], corners[k]);
        if (corners[k].depth >= camera.nearDistance) ++inFront;
    }
    if (inFront == 0) return;
    int viewCount = n;
    if (inFront < n) {
        viewCount = ClipNear(corners, n);
        if (viewCount < 3) return;
        ProjectList(nearClipped, viewCount);
    } else {
        ProjectList(corners, n);
    }

    // The box starts at the opposite window edges, so a clamp is counted for each
    // edge the corners reach or pass (the right and bottom edges included).
    int32_t minX = ViewWindow.right, maxX = ViewWindow.left;
    int32_t minY = ViewWindow.bottom, maxY = ViewWindow.top;
    for (int k = 0; k < viewCount; ++k) {
        if (projectedRounded[k].x > maxX) maxX = projectedRounded[k].x;
        if (projectedRounded[k].y > maxY) maxY = projectedRounded[k].y;
        if (projectedRounded[k].x < minX) minX = projectedRounded[k].x;
        if (projectedRounded[k].y < minY) minY = projectedRounded[k].y;
    }
    int clamps = 0;
    if (maxX >= ViewWindow.right) {
        maxX = ViewWindow.right;
        ++clamps;
    }
    if (maxY >= ViewWindow.bottom) {
        maxY = ViewWindow.bottom;
        ++clamps;
    }
    if (minX < ViewWindow.left) {
        minX = ViewWindow.left;
        ++clamps;
    }
    if (minY < ViewWindow.top) {
        minY = ViewWindow.top;
        ++clamps;
    }

    const ScreenPoint* outline = projectedRounded;
    int outlineCount = viewCount;
    if (clamps > 0) {
        int m = ClipWindowEdge<true, true>(projected, viewCount, topClipped, TOP_CAPACITY, ViewWindow.topF);
        if (m < 3) return;
        m = ClipWindowEdge<true, false>(topClipped, m, bottomClipped, BOTTOM_CAPACITY, ViewWindow.bottomF);
        if (m < 3) return;
        m = ClipWindowEdge<false, true>(bottomClipped, m, leftClipped, LEFT_CAPACITY, ViewWindow.leftF);
        if (m < 3) return;
        m = ClipWindowEdge<false, false>(leftClipped, m, rightClipped, SCREEN_CAPACITY, ViewWindow.rightF);
        if (m < 3) return;
        outlineCount = RoundWindowPolygon(rightClipped, m);
        outline = screenPolygon;
    }

    if (minY == maxY) {
        PaintRow(minY, minX, maxX, colour);
        return;
    }

    // Edges 0-1, 1-2, ... and last the closing edge back to corner 0.
    for (int k = 0; k < outlineCount; ++k) {
        const ScreenPoint& from = outline[k];
        const ScreenPoint& to = k + 1 < outlineCount ? outline[k + 1] : outline[0];
        DrawLine(from.x, from.y, to.x, to.y);
    }

    FillRows(minY, maxY, minX, maxX, colour);
}
