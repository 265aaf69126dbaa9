// The clipping rule shared by the near plane and the four view-window edges.
//
// Each vertex of the closed input polygon is looked at with its two neighbours:
// an inside vertex is kept; an outside vertex with both neighbours outside is
// dropped; with both neighbours inside it becomes two crossing points (towards the
// previous, then the next neighbour); with one neighbour inside it becomes the one
// crossing point towards that neighbour. The result is the closed polygon that
// Sutherland-Hodgman clipping gives, in the same cyclic order.
//
// A pass over n vertices yields at most n + n / 2 (every dropped-in pair of crossing
// points needs an inside vertex of its own); lists are sized with ClipCapacity.
// Clip never writes more than `capacity` vertices.
#pragma once

namespace view3d {

constexpr int ClipCapacity(int inputCapacity) { return inputCapacity + inputCapacity / 2; }

// `inside(v)` tells whether a vertex is inside; `cross(m, i)` gives the crossing
// point on the segment from the inside vertex m to the outside vertex i.
template <typename Vertex, typename Inside, typename Cross>
int Clip(const Vertex* in, int n, Vertex* out, int capacity, Inside inside, Cross cross) {
    int count = 0;
    auto append = [&](const Vertex& v) {
        if (count < capacity) out[count++] = v;
    };
    for (int i = 0; i < n; ++i) {
        const Vertex& v = in[i];
        if (inside(v)) {
            append(v);
            continue;
        }
        const Vertex& prev = in[i == 0 ? n - 1 : i - 1];
        const Vertex& next = in[i == n - 1 ? 0 : i + 1];
        const bool prevInside = inside(prev);
        const bool nextInside = inside(next);
        if (prevInside) append(cross(prev, v));
        if (nextInside) append(cross(next, v));
    }
    return count;
}

// The crossing point where coordinate q reaches the boundary b: t from q, every
// carried coordinate moved by t, q set to b exactly. Each step is rounded to float.
inline float CrossingParameter(float b, float qInside, float qOutside) {
    const float rise = b - qInside;
    const float run = qOutside - qInside;
    return rise / run;
}

inline float Carry(float t, float oInside, float oOutside) {
    const float delta = oOutside - oInside;
    const float moved = t * delta;
    return oInside + moved;
}

}  // namespace view3d
