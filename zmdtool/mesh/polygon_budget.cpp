#include "zmdtool/mesh/polygon_budget.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/max_cardinality_matching.hpp>
#include <cmath>
#include <unordered_map>

namespace zmdtool {
namespace {

constexpr double DEG_TO_RADIANS = 0.017453292519943295;

struct Vec {
    double x, y, z;
};

Vec Sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec CrossOf(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(Vec a) { return std::sqrt(Dot(a, a)); }

Vec PositionOf(const WeldedTriangles& mesh, uint32_t v) {
    return {mesh.positions[3 * v], mesh.positions[3 * v + 1], mesh.positions[3 * v + 2]};
}

// A pair of triangles that may join: first and second, and the quadrilateral's
// corners in the winding of both.
struct Pair {
    double score;  // lower is better
    uint32_t first, second;
    std::array<uint32_t, 4> corners;
};

// Every pair of triangles of indices that may join, best first (ties in the order
// the triangles come).
std::vector<Pair> CandidatePairs(const WeldedTriangles& mesh, const std::vector<uint32_t>& indices, double flatCosine) {
    const size_t count = indices.size() / 3;
    const std::vector<uint32_t>& point = mesh.vertexPoint;
    std::vector<Vec> normal(count);
    std::vector<bool> usable(count);
    for (size_t t = 0; t < count; ++t) {
        const uint32_t* v = &indices[3 * t];
        const bool distinct = point[v[0]] != point[v[1]] && point[v[1]] != point[v[2]] && point[v[2]] != point[v[0]];
        const Vec n = CrossOf(Sub(PositionOf(mesh, v[1]), PositionOf(mesh, v[0])),
                              Sub(PositionOf(mesh, v[2]), PositionOf(mesh, v[0])));
        const double length = Length(n);
        usable[t] = distinct && length > 0.0 && std::isfinite(length);
        normal[t] = usable[t] ? Vec{n.x / length, n.y / length, n.z / length} : Vec{0, 0, 0};
    }
    // Directed edges by their points; a triangle's partner across edge (a, b) holds (b, a).
    std::unordered_map<uint64_t, uint32_t> edges;
    edges.reserve(count * 3);
    auto edgeKey = [&](uint32_t a, uint32_t b) { return (static_cast<uint64_t>(point[a]) << 32) | point[b]; };
    for (size_t t = 0; t < count; ++t) {
        if (!usable[t]) continue;
        for (int e = 0; e < 3; ++e) {
            edges.emplace(edgeKey(indices[3 * t + e], indices[3 * t + (e + 1) % 3]), static_cast<uint32_t>(t));
        }
    }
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
            if (!(cosine >= flatCosine)) continue;
            uint32_t d = 0;
            for (int k = 0; k < 3; ++k) {
                const uint32_t w = indices[3 * s + k];
                if (point[w] != point[b] && point[w] != point[c]) d = w;
            }
            if (point[d] == point[a]) continue;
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
            const Vec pa = PositionOf(mesh, a), pb = PositionOf(mesh, b), pc = PositionOf(mesh, c),
                      pd = PositionOf(mesh, d);
            const double shared = Length(Sub(pc, pb));
            const double longest =
                std::max({shared, Length(Sub(pb, pa)), Length(Sub(pa, pc)), Length(Sub(pd, pb)), Length(Sub(pc, pd))});
            const double score = 1000.0 * (1.0 - cosine) + (1.0 - shared / longest);
            pairs.push_back(Pair{score, static_cast<uint32_t>(t), s, quad});
        }
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.score < y.score; });
    return pairs;
}

using PairGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS>;
using TriangleNumber = boost::graph_traits<PairGraph>::vertex_descriptor;

// For every triangle, the pair (into pairs) that joins it, or -1: a maximum
// matching, started from the best pairs taken greedily and grown by augmenting
// paths, which Boost's Edmonds matcher finds; the graph's edges are added best
// first, so that its searches try the better pairs first.
std::vector<int32_t> MatchPairs(const std::vector<Pair>& pairs, size_t triangles) {
    std::vector<int32_t> pairOf(triangles, -1);
    if (pairs.empty()) return pairOf;
    PairGraph graph(triangles);
    const TriangleNumber none = boost::graph_traits<PairGraph>::null_vertex();
    std::vector<TriangleNumber> mate(triangles, none);
    for (const Pair& p : pairs) {
        boost::add_edge(p.first, p.second, graph);
        if (mate[p.first] == none && mate[p.second] == none) {
            mate[p.first] = p.second;
            mate[p.second] = p.first;
        }
    }
    boost::edmonds_augmenting_path_finder<PairGraph, TriangleNumber*,
                                          boost::property_map<PairGraph, boost::vertex_index_t>::type>
        augmenter(graph, mate.data(), boost::get(boost::vertex_index, graph));
    while (augmenter.augment_matching()) {
    }
    augmenter.get_current_matching(mate.data());
    for (size_t i = 0; i < pairs.size(); ++i) {
        const Pair& p = pairs[i];
        // The best pair of two triangles when several edges join them.
        if (mate[p.first] == p.second && pairOf[p.first] < 0) pairOf[p.first] = pairOf[p.second] = int32_t(i);
    }
    return pairOf;
}

MeshPolygon PolygonOf(const uint32_t* corners, int count, uint8_t colour) {
    MeshPolygon p;
    p.count = static_cast<uint8_t>(count);
    p.colour = colour;
    for (int k = 0; k < count; ++k) p.corner[k] = corners[k];
    return p;
}

// Simplifies the triangles of from (indices into mesh's vertices) into to, at most
// targetTriangles where the careful simplifier gets there, else the coarse one
// finishes. error adds the simplifiers' errors; coarse tells the second ran. from
// and to may be the same buffer.
void Simplify(const WeldedTriangles& mesh, const std::vector<uint32_t>& from, size_t targetTriangles,
              std::vector<uint32_t>& to, std::vector<uint32_t>& scratch, double& error, bool& coarse) {
    const size_t vertexCount = mesh.VertexCount();
    if (&to != &from) to.resize(from.size());
    float careful = 0.0f;
    // No error limit: the budget is what counts; the error is reported.
    size_t n = meshopt_simplify(to.data(), from.data(), from.size(), mesh.positions.data(), vertexCount,
                                3 * sizeof(float), 3 * targetTriangles, 1.0f, 0, &careful);
    error += careful;
    if (n > 3 * targetTriangles) {
        scratch.resize(n);
        float sloppy = 0.0f;
        n = meshopt_simplifySloppy(scratch.data(), to.data(), n, mesh.positions.data(), vertexCount, 3 * sizeof(float),
                                   3 * targetTriangles, 1.0f, &sloppy);
        std::copy(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(n), to.begin());
        coarse = true;
        error += sloppy;
    }
    to.resize(n);
}

// Keeps only the vertices that the triangles use, in the order they had, so that
// every later simplification works on these alone and as it would on all.
void KeepUsedVertices(WeldedTriangles& mesh) {
    constexpr uint32_t NONE = UINT32_MAX;
    std::vector<uint32_t> number(mesh.VertexCount(), NONE);
    for (const uint32_t v : mesh.indices) number[v] = 0;
    std::vector<float> positions;
    std::vector<uint32_t> point;
    std::vector<uint8_t> colour;
    for (size_t v = 0; v < number.size(); ++v) {
        if (number[v] == NONE) continue;
        number[v] = static_cast<uint32_t>(colour.size());
        positions.insert(positions.end(), &mesh.positions[3 * v], &mesh.positions[3 * v] + 3);
        point.push_back(mesh.vertexPoint[v]);
        colour.push_back(mesh.vertexColour[v]);
    }
    for (uint32_t& v : mesh.indices) v = number[v];
    // The simplifiers measure their error against the extent of all vertices: two
    // vertices of no triangle keep the corners of the box of those there were.
    float low[3] = {INFINITY, INFINITY, INFINITY}, high[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (size_t v = 0; v < mesh.VertexCount(); ++v) {
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], mesh.positions[3 * v + a]);
            high[a] = std::max(high[a], mesh.positions[3 * v + a]);
        }
    }
    for (const float* corner : {low, high}) {
        positions.insert(positions.end(), corner, corner + 3);
        point.push_back(UINT32_MAX);
        colour.push_back(0);
    }
    mesh.positions = std::move(positions);
    mesh.vertexPoint = std::move(point);
    mesh.vertexColour = std::move(colour);
}

}  // namespace

std::vector<MeshPolygon> JoinFlatPairs(const WeldedTriangles& mesh, const std::vector<uint32_t>& indices,
                                       double quadAngleDegrees, int32_t& joined) {
    const size_t count = indices.size() / 3;
    const double flatCosine = std::cos(std::min(std::max(quadAngleDegrees, 0.0), 180.0) * DEG_TO_RADIANS);
    const std::vector<Pair> pairs = CandidatePairs(mesh, indices, flatCosine);
    const std::vector<int32_t> pairOf = MatchPairs(pairs, count);
    std::vector<MeshPolygon> out;
    out.reserve(count);
    joined = 0;
    for (size_t t = 0; t < count; ++t) {
        const uint8_t colour = mesh.vertexColour[indices[3 * t]];
        if (pairOf[t] < 0) {
            out.push_back(PolygonOf(&indices[3 * t], 3, colour));
        } else if (pairs[static_cast<size_t>(pairOf[t])].first == t) {
            out.push_back(PolygonOf(pairs[static_cast<size_t>(pairOf[t])].corners.data(), 4, colour));
            ++joined;
        }
    }
    return out;
}

BudgetResult FitToBudget(WeldedTriangles& mesh, int32_t budget, double quadAngleDegrees,
                         std::vector<MeshPolygon>& polygons) {
    BudgetResult result;
    polygons.clear();
    const size_t total = mesh.indices.size() / 3;
    const size_t limit = static_cast<size_t>(budget);
    result.trianglesIn = static_cast<int32_t>(total);
    result.trianglesOut = result.trianglesIn;

    // Joining alone may be enough; it at most halves the count.
    if (total <= 2 * limit) {
        int32_t joined = 0;
        std::vector<MeshPolygon> out = JoinFlatPairs(mesh, mesh.indices, quadAngleDegrees, joined);
        if (out.size() <= limit) {
            result.fits = true;
            result.joined = joined;
            polygons = std::move(out);
            return result;
        }
    }

    // A large model is first simplified once, in place, to a few times the budget;
    // the search below starts from there (its error adds to the search's).
    std::vector<uint32_t>& base = mesh.indices;
    std::vector<uint32_t> scratch;
    double baseError = 0.0;
    bool baseCoarse = false;
    if (total > 8 * limit) {
        Simplify(mesh, base, 4 * limit, base, scratch, baseError, baseCoarse);
        base.shrink_to_fit();
        KeepUsedVertices(mesh);
    }
    const size_t baseTriangles = base.size() / 3;

    // The target number of triangles: the budget first, then more while joining
    // leaves room and fewer while it does not fit.
    size_t target = std::min(limit, baseTriangles);
    size_t tried[12] = {};
    std::vector<uint32_t> simplified;
    for (int attempt = 0; attempt < 12; ++attempt) {
        tried[attempt] = target;
        double error = baseError;
        bool coarse = baseCoarse;
        if (target >= baseTriangles) {
            simplified = base;
        } else {
            Simplify(mesh, base, target, simplified, scratch, error, coarse);
        }
        int32_t joined = 0;
        std::vector<MeshPolygon> out = JoinFlatPairs(mesh, simplified, quadAngleDegrees, joined);
        const size_t got = out.size();
        if (got <= limit && got > 0 && (!result.fits || got > polygons.size())) {
            result.fits = true;
            result.trianglesOut = static_cast<int32_t>(simplified.size() / 3);
            result.coarse = coarse;
            result.error = error;
            result.joined = joined;
            polygons = std::move(out);
        }
        if (result.fits && polygons.size() * 100 >= limit * 98) break;
        size_t next = target;
        if (got == 0) {
            next = target * 2;
        } else if (got <= limit) {
            next = target + limit - got;
        } else {
            next = target * limit / got;
            next = next < target ? next : target - 1;
        }
        next = std::min(std::max<size_t>(next, 1), baseTriangles);
        bool repeated = false;
        for (int k = 0; k <= attempt; ++k) repeated = repeated || tried[k] == next;
        if (repeated) break;
        target = next;
    }
    return result;
}

}  // namespace zmdtool
