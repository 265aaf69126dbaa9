// Triangles on welded vertices made into polygons: pairs of flat triangles joined
// into quadrilaterals, and a model of more polygons than the budget fitted to it.
//
// Joining: two triangles of one colour that share an edge in opposite directions
// join into one quadrilateral when their normals differ by at most the quad angle
// and the four corners make a convex polygon. Among all such pairs the joining
// takes as many as a matching can (a maximum matching over the shared edges),
// starting from the flattest pairs and, among equally flat ones, those whose shared
// edge is their longest (the diagonal of a quadrilateral, not one of its sides).
// Triangles without area never join. The result depends on nothing but the input.
//
// Fitting: when joining alone does not bring the model within the budget,
// meshoptimizer's simplifier reduces the triangles, keeping the shape, its borders
// and the seams between colours; when it stops above the target, its coarse
// ("sloppy") simplifier takes the rest. The simplified triangles are joined as
// above. The target is searched so that the joined polygons use as much of the
// budget as they can.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zmdtool {

// Triangles whose corners are vertices: a place and a colour each. Vertices at one
// place share their point number; a place of two colours has one vertex for each,
// a seam that the simplifier keeps closed on both sides.
struct WeldedTriangles {
    std::vector<float> positions;       // x, y, z of each vertex
    std::vector<uint32_t> vertexPoint;  // the point (place) of each vertex
    std::vector<uint8_t> vertexColour;  // the colour byte of each vertex
    std::vector<uint32_t> indices;      // three vertex numbers a triangle, in its winding
    size_t VertexCount() const { return vertexColour.size(); }
};

// A polygon of 3 or 4 vertices of a WeldedTriangles.
struct MeshPolygon {
    uint8_t count = 0;
    uint8_t colour = 0;
    uint32_t corner[4] = {};
};

struct BudgetResult {
    bool fits = false;
    int32_t trianglesIn = 0;
    int32_t trianglesOut = 0;
    bool coarse = false;
    double error = 0.0;  // relative to the extent of the model
    int32_t joined = 0;  // pairs of triangles joined into quadrilaterals
};

// The triangles of indices (into mesh's vertices) as polygons, pairs joined as
// above; joined counts the quadrilaterals. The polygons follow the triangles'
// order, a quadrilateral at the place of its first triangle.
std::vector<MeshPolygon> JoinFlatPairs(const WeldedTriangles& mesh, const std::vector<uint32_t>& indices,
                                       double quadAngleDegrees, int32_t& joined);

// Makes at most budget polygons of mesh's triangles into polygons. mesh is used
// up: its triangles simplified in place, its vertices renumbered to those still
// used (the polygons' corners are numbers of mesh as it is left, their points
// those given). fits is false, and polygons empty, when no simplification gets
// there.
BudgetResult FitToBudget(WeldedTriangles& mesh, int32_t budget, double quadAngleDegrees,
                         std::vector<MeshPolygon>& polygons);

}  // namespace zmdtool
