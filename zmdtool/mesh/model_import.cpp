#include "zmdtool/mesh/model_import.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>

#include "model/model.h"
#include "zmdtool/mesh/palette_match.h"
#include "zmdtool/mesh/polygon_budget.h"
#include "zmdtool/mesh/polygon_order.h"
#include "zmdtool/mesh/triangulate.h"

using model::ClearModel;
using model::CornersOf;

namespace zmdtool {

namespace {

// The share of a polygon's shade that it keeps facing away from the light.
constexpr double AMBIENT_LIGHT = 0.3;

// The colour byte of every face: each entry of the mesh's colour table matched
// once (equal colours of several entries once too), then given to its faces.
std::vector<uint8_t> FaceColours(const SourceMesh& mesh, const ImportSettings& settings, const uint8_t* palette,
                                 int32_t* uncoloured) {
    std::vector<uint8_t> entryColour(mesh.colourTable.size());
    std::map<std::tuple<double, double, double, int16_t>, uint8_t> matched;
    for (size_t e = 0; e < mesh.colourTable.size(); ++e) {
        const SourceColour& c = mesh.colourTable[e];
        if (settings.colour >= 0) {
            entryColour[e] = static_cast<uint8_t>(settings.colour);
        } else if (!c.known) {
            entryColour[e] = settings.ramp >= 0 ? static_cast<uint8_t>(64 * settings.ramp + DEFAULT_IMPORT_COLOUR % 64)
                                                : DEFAULT_IMPORT_COLOUR;
        } else {
            const auto key = std::make_tuple(c.red, c.green, c.blue, c.preferred);
            auto found = matched.find(key);
            if (found == matched.end()) {
                const DiffuseColour d{c.red, c.green, c.blue};
                const uint8_t entry = settings.ramp >= 0 ? NearestInRamp(palette, d, settings.ramp)
                                                         : NearestPaletteEntry(palette, d, c.preferred);
                found = matched.emplace(key, entry).first;
            }
            entryColour[e] = found->second;
        }
    }
    std::vector<uint8_t> colours(mesh.FaceCount());
    for (size_t f = 0; f < mesh.FaceCount(); ++f) {
        const uint32_t e = mesh.faceColour[f];
        colours[f] = entryColour[e];
        // --colour gives every face its colour: none is counted as uncoloured.
        if (settings.colour < 0 && !mesh.colourTable[e].known) ++*uncoloured;
    }
    return colours;
}

FacePoint Corner(const ImportedPolygon& p, int k) { return {p.x[k], p.y[k], p.z[k]}; }

FacePoint UnitNormal(const ImportedPolygon& p) {
    FacePoint points[4];
    for (int k = 0; k < p.count; ++k) points[k] = Corner(p, k);
    FacePoint n = NewellNormal(points, p.count);
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 0.0) || !std::isfinite(length)) return {0.0, 0.0, 0.0};
    return {n[0] / length, n[1] / length, n[2] / length};
}

void Shade(const ImportSettings& settings, std::vector<ImportedPolygon>& polygons) {
    double light[3] = {settings.light[0], settings.light[1], settings.light[2]};
    const double length = std::sqrt(light[0] * light[0] + light[1] * light[1] + light[2] * light[2]);
    for (double& l : light) l /= length;
    // The winding tells outside from inside; a model whose faces all run the other
    // way (a negative volume) is lit from its other side.
    const double side = SignedVolume(polygons) < 0.0 ? -1.0 : 1.0;
    for (ImportedPolygon& p : polygons) {
        const FacePoint n = UnitNormal(p);
        const double facing = std::max(0.0, side * (n[0] * light[0] + n[1] * light[1] + n[2] * light[2]));
        const double intensity = AMBIENT_LIGHT + (1.0 - AMBIENT_LIGHT) * facing;
        const int shade = static_cast<int>(std::lround((p.colour & 63) * intensity));
        p.colour = static_cast<uint8_t>((p.colour & 0xC0) | std::min(shade, 63));
    }
}

}  // namespace

namespace {

// Where the coordinates read go: (coordinate - centre) x scale, Y negated with --flip-y.
struct Placement {
    double centre[3] = {0.0, 0.0, 0.0};
    double scale = 1.0;
    bool flipY = false;
    bool flat = false;  // a fit was asked of a model without extent
};

Placement PlacementFor(const double* low, const double* high, const ImportSettings& settings) {
    Placement placement;
    placement.scale = settings.scale;
    placement.flipY = settings.flipY;
    if (settings.centre || settings.fit > 0.0) {
        for (int a = 0; a < 3; ++a) placement.centre[a] = low[a] + (high[a] - low[a]) / 2.0;
    }
    if (settings.fit > 0.0) {
        const double extent = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
        if (extent > 0.0 && std::isfinite(extent)) {
            placement.scale = settings.fit / extent;
        } else {
            placement.scale = 1.0;
            placement.flat = true;
        }
    }
    return placement;
}

// Source vertex v placed, rounded to float once; false when a coordinate leaves
// the float range.
bool Place(const SourceMesh& mesh, const Placement& placement, uint32_t v, float* out) {
    bool finite = true;
    for (int a = 0; a < 3; ++a) {
        double value = (mesh.positions[3 * size_t(v) + a] - placement.centre[a]) * placement.scale;
        if (a == 1 && placement.flipY) value = -value;
        out[a] = static_cast<float>(value);
        finite = finite && std::isfinite(out[a]);
    }
    return finite;
}

std::string BeyondFloat(const std::string& path, const SourceMesh& mesh, uint32_t v) {
    return path + ": vertex " + std::to_string(size_t(mesh.NumberAsRead(v)) + 1) +
           " lies beyond the float range after scaling";
}

// The corners of face f in the model's winding: reversed with --flip-y (the first kept).
void FaceCornersFor(const SourceMesh& mesh, size_t f, bool flipY, std::vector<uint32_t>& face) {
    const uint32_t* corners = mesh.FaceCorners(f);
    face.assign(corners, corners + mesh.CornerCount(f));
    if (flipY) std::reverse(face.begin() + 1, face.end());
}

// Cuts a face of more than 4 corners into triangles (corner numbers into face).
bool CutFace(const SourceMesh& mesh, const Placement& placement, const std::vector<uint32_t>& face,
             std::vector<FacePoint>& points, std::vector<std::array<int, 3>>& triangles) {
    points.clear();
    for (const uint32_t v : face) {
        float p[3];
        Place(mesh, placement, v, p);
        points.push_back({p[0], p[1], p[2]});
    }
    triangles.clear();
    return TriangulateFace(points, triangles);
}

// The faces as polygons of source vertex numbers, as read: faces of 3 and 4
// corners whole, larger ones cut into triangles.
void PolygonsAsRead(const SourceMesh& mesh, const std::vector<uint8_t>& colours, const Placement& placement,
                    std::vector<MeshPolygon>& polygons, int32_t& fanned, ModelImport& out) {
    std::vector<uint32_t> face;
    std::vector<FacePoint> points;
    std::vector<std::array<int, 3>> triangles;
    polygons.reserve(mesh.FaceCount());
    for (size_t f = 0; f < mesh.FaceCount(); ++f) {
        FaceCornersFor(mesh, f, placement.flipY, face);
        const int count = static_cast<int>(face.size());
        MeshPolygon p;
        p.colour = colours[f];
        if (count <= 4) {
            p.count = static_cast<uint8_t>(count);
            for (int k = 0; k < count; ++k) p.corner[k] = face[static_cast<size_t>(k)];
            polygons.push_back(p);
            continue;
        }
        if (!CutFace(mesh, placement, face, points, triangles)) ++fanned;
        for (const auto& t : triangles) {
            p.count = 3;
            for (int k = 0; k < 3; ++k) p.corner[k] = face[static_cast<size_t>(t[static_cast<size_t>(k)])];
            polygons.push_back(p);
            ++out.splitTriangles;
        }
    }
}

// The faces as triangles on welded vertices: one point for every place (equal
// coordinates read), one vertex for every point and colour. pointSource gives
// each point's first source vertex. False with a message when a used vertex
// leaves the float range.
bool WeldFaces(const SourceMesh& mesh, const std::vector<uint8_t>& colours, const Placement& placement,
               const std::string& path, WeldedTriangles& welded, std::vector<uint32_t>& pointSource, int32_t& fanned,
               ModelImport& out, std::string& reason) {
    const size_t vertexCount = mesh.VertexCount();
    // Points: the vertices read, equal coordinates made one (bit for bit). The
    // numbers are given in the order the vertices come, so each point's first
    // vertex is the one whose number reaches a new point.
    std::vector<uint32_t> pointOf(vertexCount);
    meshopt_generateVertexRemap(pointOf.data(), nullptr, vertexCount, mesh.positions.data(), vertexCount,
                                3 * sizeof(double));
    pointSource.clear();
    for (size_t v = 0; v < vertexCount; ++v) {
        if (pointOf[v] == pointSource.size()) pointSource.push_back(static_cast<uint32_t>(v));
    }
    constexpr uint32_t NONE = UINT32_MAX;
    std::vector<uint32_t> vertexOfPoint(pointSource.size(), NONE);  // its vertex of the first colour met
    std::unordered_map<uint64_t, uint32_t> otherColours;            // (point, colour) -> vertex
    bool placedAll = true;
    uint32_t badVertex = 0;
    auto vertexOf = [&](uint32_t v, uint8_t colour) {
        const uint32_t point = pointOf[v];
        uint32_t& first = vertexOfPoint[point];
        if (first != NONE && welded.vertexColour[first] == colour) return first;
        if (first != NONE) {
            const uint64_t key = (static_cast<uint64_t>(point) << 8) | colour;
            auto found = otherColours.find(key);
            if (found != otherColours.end()) return found->second;
        }
        const uint32_t vertex = static_cast<uint32_t>(welded.vertexColour.size());
        float p[3];
        if (!Place(mesh, placement, pointSource[point], p) && placedAll) {
            placedAll = false;
            badVertex = pointSource[point];
        }
        welded.positions.insert(welded.positions.end(), {p[0], p[1], p[2]});
        welded.vertexColour.push_back(colour);
        welded.vertexPoint.push_back(point);
        if (first == NONE) {
            first = vertex;
        } else {
            otherColours.emplace((static_cast<uint64_t>(point) << 8) | colour, vertex);
        }
        return vertex;
    };
    std::vector<uint32_t> face;
    std::vector<FacePoint> points;
    std::vector<std::array<int, 3>> triangles;
    welded.indices.reserve(3 * mesh.FaceCount());
    for (size_t f = 0; f < mesh.FaceCount(); ++f) {
        FaceCornersFor(mesh, f, placement.flipY, face);
        const uint8_t colour = colours[f];
        const size_t count = face.size();
        if (count <= 4) {
            const uint32_t a = vertexOf(face[0], colour), b = vertexOf(face[1], colour), c = vertexOf(face[2], colour);
            welded.indices.insert(welded.indices.end(), {a, b, c});
            if (count == 4) {
                const uint32_t d = vertexOf(face[3], colour);
                welded.indices.insert(welded.indices.end(), {a, c, d});
            }
            continue;
        }
        if (!CutFace(mesh, placement, face, points, triangles)) ++fanned;
        for (const auto& t : triangles) {
            for (const int k : t) welded.indices.push_back(vertexOf(face[static_cast<size_t>(k)], colour));
            ++out.splitTriangles;
        }
    }
    if (!placedAll) {
        reason = BeyondFloat(path, mesh, badVertex);
        return false;
    }
    return true;
}

}  // namespace

bool BuildModelImport(const SourceMesh& mesh, const std::string& path, const ImportSettings& settings,
                      const uint8_t* palette, ModelImport& out, std::string& reason) {
    out.polygons.clear();
    out.warnings = mesh.warnings;
    if (mesh.FaceCount() == 0) {
        reason = path + ": no faces of three or more corners to import";
        return false;
    }
    const std::vector<uint8_t> colours = FaceColours(mesh, settings, palette, &out.uncoloured);

    // The faces as read, and the polygons they give before any fitting.
    int64_t polygonsRead = 0;
    bool allTriangles = true;
    for (size_t f = 0; f < mesh.FaceCount(); ++f) {
        const uint32_t count = mesh.CornerCount(f);
        ++(count == 3 ? out.triangles : count == 4 ? out.quadrilaterals : out.largerFaces);
        polygonsRead += count <= 4 ? 1 : count - 2;
        allTriangles = allTriangles && count == 3;
    }

    // The box of the corners that faces use, and where they go for the work
    // below (the polygons written are placed again from the box they span).
    double low[3] = {INFINITY, INFINITY, INFINITY};
    double high[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (const uint32_t v : mesh.corners) {
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], mesh.positions[3 * size_t(v) + a]);
            high[a] = std::max(high[a], mesh.positions[3 * size_t(v) + a]);
        }
    }
    const Placement first = PlacementFor(low, high, settings);
    if (first.flat) out.warnings.push_back("the model has no extent to fit; it is only centred");
    // Every vertex that a face uses must stay within the float range; the first
    // that does not is named.
    {
        std::vector<bool> used(mesh.VertexCount(), false);
        for (const uint32_t v : mesh.corners) used[v] = true;
        for (uint32_t v = 0; v < mesh.VertexCount(); ++v) {
            float p[3];
            if (used[v] && !Place(mesh, first, v, p)) {
                reason = BeyondFloat(path, mesh, v);
                return false;
            }
        }
    }

    // Polygons of source vertex numbers.
    std::vector<MeshPolygon> polygons;
    int32_t fanned = 0;
    const bool join = mesh.trianglesOnly && allTriangles;
    if (!join && polygonsRead <= settings.budget) {
        PolygonsAsRead(mesh, colours, first, polygons, fanned, out);
    } else {
        WeldedTriangles welded;
        std::vector<uint32_t> pointSource;
        if (!WeldFaces(mesh, colours, first, path, welded, pointSource, fanned, out, reason)) return false;
        out.joinedTriangles = join;
        if (polygonsRead <= settings.budget) {
            polygons = zmdtool::JoinFlatPairs(welded, welded.indices, settings.quadAngle, out.mergedQuadrilaterals);
        } else {
            out.overBudget = true;
            const zmdtool::BudgetResult fitted =
                zmdtool::FitToBudget(welded, settings.budget, settings.quadAngle, polygons);
            out.trianglesIn = fitted.trianglesIn;
            out.trianglesOut = fitted.trianglesOut;
            out.coarse = fitted.coarse;
            out.error = fitted.error;
            out.mergedQuadrilaterals = fitted.joined;
        }
        // Vertex numbers to source vertex numbers.
        for (MeshPolygon& p : polygons) {
            for (int k = 0; k < p.count; ++k) p.corner[k] = pointSource[welded.vertexPoint[p.corner[k]]];
        }
        if (polygons.empty()) {
            // Nothing fits: the polygons as read, which the caller refuses.
            const int32_t split = out.splitTriangles, fans = fanned;
            PolygonsAsRead(mesh, colours, first, polygons, fanned, out);
            out.splitTriangles = split, fanned = fans;
        }
    }
    if (fanned > 0) {
        out.warnings.push_back(std::to_string(fanned) + (fanned == 1 ? " face" : " faces") +
                               " crossing itself, without area or of more than " +
                               std::to_string(LARGEST_EAR_CLIPPED_FACE) + " corners split as a fan");
    }

    // The polygons written, placed from the box they span.
    for (int a = 0; a < 3; ++a) low[a] = INFINITY, high[a] = -INFINITY;
    for (const MeshPolygon& p : polygons) {
        for (int k = 0; k < p.count; ++k) {
            for (int a = 0; a < 3; ++a) {
                low[a] = std::min(low[a], mesh.positions[3 * size_t(p.corner[k]) + a]);
                high[a] = std::max(high[a], mesh.positions[3 * size_t(p.corner[k]) + a]);
            }
        }
    }
    const Placement last = PlacementFor(low, high, settings);
    for (int a = 0; a < 3; ++a) out.centre[a] = last.centre[a];
    out.scale = last.scale;
    out.polygons.reserve(polygons.size());
    for (const MeshPolygon& p : polygons) {
        ImportedPolygon q;
        q.count = p.count;
        q.colour = p.colour;
        for (int k = 0; k < p.count; ++k) {
            float c[3];
            if (!Place(mesh, last, p.corner[k], c)) {
                reason = BeyondFloat(path, mesh, p.corner[k]);
                return false;
            }
            q.x[k] = c[0], q.y[k] = c[1], q.z[k] = c[2];
        }
        out.polygons.push_back(q);
    }
    // Polygons that no simplification fitted into the budget are refused by the
    // caller; they are neither shaded nor ordered.
    if (out.polygons.size() > static_cast<size_t>(settings.budget)) return true;
    if (settings.shade) Shade(settings, out.polygons);
    if (settings.order == PolygonOrder::BackToFront)
        zmdtool::OrderForView(out.polygons, settings.viewYaw, settings.viewPitch,
                              static_cast<size_t>(settings.budget) - out.polygons.size());
    return true;
}

bool StoreImportedModel(const ModelImport& imported) {
    const size_t count = imported.polygons.size();
    if (count > static_cast<size_t>(MAX_POLYGONS)) return false;
    ClearModel();
    for (size_t i = 0; i < count; ++i) {
        const ImportedPolygon& polygon = imported.polygons[i];
        for (int k = 0; k < polygon.count; ++k) {
            const size_t slot = SLOTS_PER_POLYGON * i + static_cast<size_t>(k);
            coordX[slot] = polygon.x[k];
            coordY[slot] = polygon.y[k];
            coordZ[slot] = polygon.z[k];
        }
        vertexCount[i] = polygon.count;
        colour[i] = polygon.colour;
    }
    polygonCount = static_cast<int16_t>(count);
    return true;
}

double SignedVolume(const std::vector<ImportedPolygon>& polygons) {
    double volume = 0.0;
    for (const ImportedPolygon& p : polygons) {
        for (int k = 1; k + 1 < p.count; ++k) {
            const FacePoint a = Corner(p, 0), b = Corner(p, k), c = Corner(p, k + 1);
            volume += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                      a[2] * (b[0] * c[1] - b[1] * c[0]);
        }
    }
    return volume / 6.0;
}

double StoredSignedVolume() {
    std::vector<ImportedPolygon> polygons;
    for (int i = 0; i < polygonCount; ++i) {
        if (vertexCount[i] != 3 && vertexCount[i] != 4) continue;
        ImportedPolygon p;
        p.count = vertexCount[i];
        for (int k = 0; k < p.count; ++k) {
            p.x[k] = coordX[SLOTS_PER_POLYGON * i + k];
            p.y[k] = coordY[SLOTS_PER_POLYGON * i + k];
            p.z[k] = coordZ[SLOTS_PER_POLYGON * i + k];
        }
        polygons.push_back(p);
    }
    return SignedVolume(polygons);
}

void FlipStoredModelY() {
    for (int i = 0; i < polygonCount; ++i) {
        const int slot = SLOTS_PER_POLYGON * i;
        for (int k = 0; k < CornersOf(i); ++k) coordY[slot + k] = -coordY[slot + k];
        const int count = vertexCount[i];
        if (count != 3 && count != 4) continue;
        std::reverse(&coordX[slot + 1], &coordX[slot + count]);
        std::reverse(&coordY[slot + 1], &coordY[slot + count]);
        std::reverse(&coordZ[slot + 1], &coordZ[slot + count]);
    }
}

}  // namespace zmdtool
