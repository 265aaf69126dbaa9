#include "zmdtool/mesh/polygon_budget.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace {

// Two triangles are flat enough to merge when their normals differ by at most this.
constexpr double FLAT_COSINE = 0.99984769515639127;  // cos 1 degree

struct Vec {
    double x, y, z;
};

Vec Sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec CrossOf(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(Vec a) { return std::sqrt(Dot(a, a)); }

uint32_t Bits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

struct PointKey {
    uint32_t x, y, z;
    bool operator==(const PointKey& o) const { return x == o.x && y == o.y && z == o.z; }
};
struct PointKeyHash {
    size_t operator()(const PointKey& k) const {
        return (static_cast<size_t>(k.x) * 73856093u) ^ (static_cast<size_t>(k.y) * 19349663u) ^
               (static_cast<size_t>(k.z) * 83492791u);
    }
};

// Triangles on welded vertices: positions (float x, y, z) and a colour per vertex,
// and a point number per vertex that is the same for every vertex at one place.
struct TriangleMesh {
    std::vector<float> positions;
    std::vector<uint8_t> vertexColour;
    std::vector<uint32_t> point;
    std::vector<uint32_t> indices;
};

TriangleMesh Weld(const std::vector<ImportedPolygon>& polygons) {
    TriangleMesh mesh;
    std::unordered_map<PointKey, uint32_t, PointKeyHash> points;
    // One vertex per place and colour: a colour boundary becomes a seam, which the
    // simplifier keeps closed on both sides.
    std::unordered_map<uint64_t, uint32_t> vertices;
    auto vertexOf = [&](const ImportedPolygon& p, int k) {
        const PointKey key{Bits(p.x[k]), Bits(p.y[k]), Bits(p.z[k])};
        const uint32_t pointNumber = points.emplace(key, static_cast<uint32_t>(points.size())).first->second;
        const uint64_t vertexKey = (static_cast<uint64_t>(pointNumber) << 8) | p.colour;
        auto found = vertices.find(vertexKey);
        if (found != vertices.end()) return found->second;
        const uint32_t v = static_cast<uint32_t>(mesh.vertexColour.size());
        vertices.emplace(vertexKey, v);
        mesh.positions.insert(mesh.positions.end(), {p.x[k], p.y[k], p.z[k]});
        mesh.vertexColour.push_back(p.colour);
        mesh.point.push_back(pointNumber);
        return v;
    };
    for (const ImportedPolygon& p : polygons) {
        const uint32_t a = vertexOf(p, 0), b = vertexOf(p, 1), c = vertexOf(p, 2);
        mesh.indices.insert(mesh.indices.end(), {a, b, c});
        if (p.count == 4) {
            const uint32_t d = vertexOf(p, 3);
            mesh.indices.insert(mesh.indices.end(), {a, c, d});
        }
    }
    return mesh;
}

Vec PositionOf(const TriangleMesh& mesh, uint32_t v) {
    return {mesh.positions[3 * v], mesh.positions[3 * v + 1], mesh.positions[3 * v + 2]};
}

ImportedPolygon PolygonOf(const TriangleMesh& mesh, const uint32_t* corners, int count, uint8_t colour) {
    ImportedPolygon p;
    p.count = static_cast<uint8_t>(count);
    p.colour = colour;
    for (int k = 0; k < count; ++k) {
        p.x[k] = mesh.positions[3 * corners[k]];
        p.y[k] = mesh.positions[3 * corners[k] + 1];
        p.z[k] = mesh.positions[3 * corners[k] + 2];
    }
    return p;
}

// The triangles of indices as polygons, pairs merged where they make flat convex
// quadrilaterals. Triangles without area are kept as they are, never merged.
std::vector<ImportedPolygon> MergeTriangles(const TriangleMesh& mesh, const std::vector<uint32_t>& indices,
                                            int32_t* merged) {
    const size_t count = indices.size() / 3;
    std::vector<Vec> normal(count);
    std::vector<bool> usable(count);
    for (size_t t = 0; t < count; ++t) {
        const uint32_t* v = &indices[3 * t];
        const bool distinct = mesh.point[v[0]] != mesh.point[v[1]] && mesh.point[v[1]] != mesh.point[v[2]] &&
                              mesh.point[v[2]] != mesh.point[v[0]];
        const Vec n = CrossOf(Sub(PositionOf(mesh, v[1]), PositionOf(mesh, v[0])),
                              Sub(PositionOf(mesh, v[2]), PositionOf(mesh, v[0])));
        const double length = Length(n);
        usable[t] = distinct && length > 0.0 && std::isfinite(length);
        normal[t] = usable[t] ? Vec{n.x / length, n.y / length, n.z / length} : Vec{0, 0, 0};
    }
    // Directed edges by their points; a triangle's partner across edge (a, b) holds (b, a).
    std::unordered_map<uint64_t, uint32_t> edges;
    edges.reserve(count * 3);
    auto edgeKey = [&](uint32_t a, uint32_t b) { return (static_cast<uint64_t>(mesh.point[a]) << 32) | mesh.point[b]; };
    for (size_t t = 0; t < count; ++t) {
        if (!usable[t]) continue;
        for (int e = 0; e < 3; ++e) {
            edges.emplace(edgeKey(indices[3 * t + e], indices[3 * t + (e + 1) % 3]), static_cast<uint32_t>(t));
        }
    }
    struct Pair {
        double flatness;
        uint32_t first, second;
        std::array<uint32_t, 4> corners;
    };
    std::vector<Pair> pairs;
    for (size_t t = 0; t < count; ++t) {
        if (!usable[t]) continue;
        const uint32_t* v = &indices[3 * t];
        for (int e = 0; e < 3; ++e) {
            // Triangle t as (a, b, c) with the shared edge from b to c.
            const uint32_t a = v[(e + 2) % 3], b = v[e], c = v[(e + 1) % 3];
            auto found = edges.find(edgeKey(c, b));
            if (found == edges.end() || found->second <= t) continue;
            const uint32_t s = found->second;
            if (mesh.vertexColour[v[0]] != mesh.vertexColour[indices[3 * s]]) continue;
            const double cosine = Dot(normal[t], normal[s]);
            if (!(cosine >= FLAT_COSINE)) continue;
            uint32_t d = 0;
            for (int k = 0; k < 3; ++k) {
                const uint32_t w = indices[3 * s + k];
                if (mesh.point[w] != mesh.point[b] && mesh.point[w] != mesh.point[c]) d = w;
            }
            if (mesh.point[d] == mesh.point[a]) continue;
            const std::array<uint32_t, 4> quad = {a, b, d, c};
            const Vec n = {normal[t].x + normal[s].x, normal[t].y + normal[s].y, normal[t].z + normal[s].z};
            bool convex = true;
            for (int k = 0; k < 4 && convex; ++k) {
                const Vec p0 = PositionOf(mesh, quad[k]), p1 = PositionOf(mesh, quad[(k + 1) % 4]),
                          p2 = PositionOf(mesh, quad[(k + 2) % 4]);
                const Vec turn = CrossOf(Sub(p1, p0), Sub(p2, p1));
                convex = Dot(turn, n) > 1e-9 * Length(turn) * Length(n) && Length(turn) > 0.0;
            }
            if (!convex) continue;
            // The flattest pairs first, and among equally flat ones those that share
            // their longest edge (the diagonal of a quadrilateral, not one of its sides).
            const Vec pa = PositionOf(mesh, a), pb = PositionOf(mesh, b), pc = PositionOf(mesh, c),
                      pd = PositionOf(mesh, d);
            const double shared = Length(Sub(pc, pb));
            const double longest =
                std::max({shared, Length(Sub(pb, pa)), Length(Sub(pa, pc)), Length(Sub(pd, pb)), Length(Sub(pc, pd))});
            const double score = 1000.0 * (1.0 - cosine) + (1.0 - shared / longest);
            pairs.push_back(Pair{score, static_cast<uint32_t>(t), s, quad});
        }
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.flatness < y.flatness; });
    std::vector<int32_t> quadAt(count, -1);  // the pair that triangle t starts, at the place of its first triangle
    std::vector<bool> taken(count, false);
    for (size_t i = 0; i < pairs.size(); ++i) {
        const Pair& p = pairs[i];
        if (taken[p.first] || taken[p.second]) continue;
        taken[p.first] = taken[p.second] = true;
        quadAt[p.first] = static_cast<int32_t>(i);
    }
    std::vector<ImportedPolygon> out;
    *merged = 0;
    for (size_t t = 0; t < count; ++t) {
        const uint8_t colour = mesh.vertexColour[indices[3 * t]];
        if (quadAt[t] >= 0) {
            out.push_back(PolygonOf(mesh, pairs[static_cast<size_t>(quadAt[t])].corners.data(), 4, colour));
            ++*merged;
        } else if (!taken[t]) {
            out.push_back(PolygonOf(mesh, &indices[3 * t], 3, colour));
        }
    }
    return out;
}

struct Simplified {
    std::vector<uint32_t> indices;
    bool coarse = false;
    double error = 0.0;
};

// Simplifies the triangles of from (indices into mesh's vertices) to at most
// targetTriangles where the careful simplifier gets there, else the coarse one.
Simplified Simplify(const TriangleMesh& mesh, const Simplified& from, size_t targetTriangles) {
    Simplified result;
    const size_t vertexCount = mesh.vertexColour.size();
    result.indices.resize(from.indices.size());
    float error = 0.0f;
    // No error limit: the budget is what counts; the error is reported.
    size_t n = meshopt_simplify(result.indices.data(), from.indices.data(), from.indices.size(), mesh.positions.data(),
                                vertexCount, 3 * sizeof(float), 3 * targetTriangles, 1.0f, 0, &error);
    result.error = from.error + error;
    result.coarse = from.coarse;
    if (n > 3 * targetTriangles) {
        std::vector<uint32_t> coarse(n);
        float coarseError = 0.0f;
        n = meshopt_simplifySloppy(coarse.data(), result.indices.data(), n, mesh.positions.data(), vertexCount,
                                   3 * sizeof(float), 3 * targetTriangles, 1.0f, &coarseError);
        coarse.resize(n);
        result.indices = std::move(coarse);
        result.coarse = true;
        result.error += coarseError;
    }
    result.indices.resize(n);
    return result;
}

}  // namespace

int32_t MergeFlatQuadrilaterals(std::vector<ImportedPolygon>* polygons) {
    std::vector<ImportedPolygon> quads;
    std::vector<ImportedPolygon> triangles;
    for (const ImportedPolygon& p : *polygons) (p.count == 3 ? triangles : quads).push_back(p);
    const TriangleMesh mesh = Weld(triangles);
    int32_t merged = 0;
    std::vector<ImportedPolygon> out = MergeTriangles(mesh, mesh.indices, &merged);
    if (merged == 0) return 0;
    quads.insert(quads.end(), out.begin(), out.end());
    *polygons = std::move(quads);
    return merged;
}

BudgetResult FitToBudget(std::vector<ImportedPolygon>* polygons, int32_t budget) {
    BudgetResult result;
    const TriangleMesh mesh = Weld(*polygons);
    const size_t total = mesh.indices.size() / 3;
    result.trianglesIn = static_cast<int32_t>(total);
    result.trianglesOut = result.trianglesIn;

    // Merging alone may be enough.
    int32_t merged = 0;
    std::vector<ImportedPolygon> best = MergeTriangles(mesh, mesh.indices, &merged);
    if (best.size() <= static_cast<size_t>(budget)) {
        result.fits = true;
        result.mergedQuadrilaterals = merged;
        *polygons = std::move(best);
        return result;
    }
    best.clear();

    // A large model is first simplified once to a few times the budget; the
    // search below starts from there (its error adds to the search's).
    Simplified base;
    base.indices = mesh.indices;
    if (total > 8 * static_cast<size_t>(budget)) base = Simplify(mesh, base, 4 * static_cast<size_t>(budget));
    const size_t baseTriangles = base.indices.size() / 3;

    // The target number of triangles: the budget first, then more while merging
    // leaves room and fewer while it does not fit.
    size_t target = std::min(static_cast<size_t>(budget), baseTriangles);
    size_t tried[12] = {};
    for (int attempt = 0; attempt < 12; ++attempt) {
        tried[attempt] = target;
        const Simplified simplified = target >= baseTriangles ? base : Simplify(mesh, base, target);
        int32_t pairs = 0;
        std::vector<ImportedPolygon> out = MergeTriangles(mesh, simplified.indices, &pairs);
        const size_t got = out.size();
        if (got <= static_cast<size_t>(budget) && got > 0 && (!result.fits || got > best.size())) {
            result.fits = true;
            result.trianglesOut = static_cast<int32_t>(simplified.indices.size() / 3);
            result.coarse = simplified.coarse;
            result.error = simplified.error;
            result.mergedQuadrilaterals = pairs;
            best = std::move(out);
        }
        if (result.fits && best.size() * 100 >= static_cast<size_t>(budget) * 98) break;
        size_t next = target;
        if (got == 0) {
            next = target * 2;
        } else if (got <= static_cast<size_t>(budget)) {
            next = target + static_cast<size_t>(budget) - got;
        } else {
            next = target * static_cast<size_t>(budget) / got;
            next = next < target ? next : target - 1;
        }
        next = std::min(std::max<size_t>(next, 1), baseTriangles);
        bool repeated = false;
        for (int k = 0; k <= attempt; ++k) repeated = repeated || tried[k] == next;
        if (repeated) break;
        target = next;
    }
    if (result.fits) *polygons = std::move(best);
    return result;
}
