#include "zmdtool/mesh/model_import.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>

#include "model/model.h"
#include "zmdtool/mesh/palette_match.h"
#include "zmdtool/mesh/polygon_budget.h"
#include "zmdtool/mesh/triangulate.h"

namespace {

constexpr double DEG_TO_RADIANS = 0.017453292519943295;
// The share of a polygon's shade that it keeps facing away from the light.
constexpr double AMBIENT_LIGHT = 0.3;

// The colour byte of every face, with equal colours matched once.
std::vector<uint8_t> FaceColours(const SourceMesh& mesh, const ImportSettings& settings, const uint8_t* palette,
                                 int32_t* uncoloured) {
    std::vector<uint8_t> colours(mesh.FaceCount());
    std::map<std::tuple<double, double, double, int16_t>, uint8_t> matched;
    for (size_t f = 0; f < mesh.FaceCount(); ++f) {
        const SourceColour& c = mesh.colours[f];
        if (settings.colour >= 0) {
            colours[f] = static_cast<uint8_t>(settings.colour);
            continue;
        }
        if (!c.known) {
            ++*uncoloured;
            colours[f] = settings.ramp >= 0 ? static_cast<uint8_t>(64 * settings.ramp + DEFAULT_IMPORT_COLOUR % 64)
                                            : DEFAULT_IMPORT_COLOUR;
            continue;
        }
        const auto key = std::make_tuple(c.red, c.green, c.blue, c.preferred);
        auto found = matched.find(key);
        if (found == matched.end()) {
            const DiffuseColour d{c.red, c.green, c.blue};
            const uint8_t entry = settings.ramp >= 0 ? NearestInRamp(palette, d, settings.ramp)
                                                     : NearestPaletteEntry(palette, d, c.preferred);
            found = matched.emplace(key, entry).first;
        }
        colours[f] = found->second;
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

void Shade(const ImportSettings& settings, std::vector<ImportedPolygon>* polygons) {
    double light[3] = {settings.light[0], settings.light[1], settings.light[2]};
    const double length = std::sqrt(light[0] * light[0] + light[1] * light[1] + light[2] * light[2]);
    for (double& l : light) l /= length;
    // The winding tells outside from inside; a model whose faces all run the other
    // way (a negative volume) is lit from its other side.
    const double side = SignedVolume(*polygons) < 0.0 ? -1.0 : 1.0;
    for (ImportedPolygon& p : *polygons) {
        const FacePoint n = UnitNormal(p);
        const double facing = std::max(0.0, side * (n[0] * light[0] + n[1] * light[1] + n[2] * light[2]));
        const double intensity = AMBIENT_LIGHT + (1.0 - AMBIENT_LIGHT) * facing;
        const int shade = static_cast<int>(std::lround((p.colour & 63) * intensity));
        p.colour = static_cast<uint8_t>((p.colour & 0xC0) | std::min(shade, 63));
    }
}

// Farthest first along the view direction of the camera's yaw and pitch, the
// editor's forward = (-sin yaw cos pitch, sin pitch, cos yaw cos pitch).
void SortBackToFront(const ImportSettings& settings, std::vector<ImportedPolygon>* polygons) {
    const double yaw = settings.viewYaw * DEG_TO_RADIANS;
    const double pitch = settings.viewPitch * DEG_TO_RADIANS;
    const double forward[3] = {-std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
    std::vector<std::pair<double, size_t>> depth(polygons->size());
    for (size_t i = 0; i < polygons->size(); ++i) {
        const ImportedPolygon& p = (*polygons)[i];
        double d = 0.0;
        for (int k = 0; k < p.count; ++k) d += p.x[k] * forward[0] + p.y[k] * forward[1] + p.z[k] * forward[2];
        depth[i] = {d / p.count, i};
    }
    std::stable_sort(depth.begin(), depth.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<ImportedPolygon> sorted;
    sorted.reserve(polygons->size());
    for (const auto& entry : depth) sorted.push_back((*polygons)[entry.second]);
    *polygons = std::move(sorted);
}

}  // namespace

bool BuildModelImport(const SourceMesh& mesh, const std::string& path, const ImportSettings& settings,
                      const uint8_t* palette, ModelImport* out, std::string* error) {
    out->polygons.clear();
    out->warnings = mesh.warnings;
    if (mesh.FaceCount() == 0) {
        *error = path + ": no faces of three or more corners to import";
        return false;
    }
    const std::vector<uint8_t> colours = FaceColours(mesh, settings, palette, &out->uncoloured);

    // The box of the corners that faces use.
    double low[3] = {INFINITY, INFINITY, INFINITY};
    double high[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (const uint32_t v : mesh.corners) {
        for (int a = 0; a < 3; ++a) {
            low[a] = std::fmin(low[a], mesh.positions[3 * v + a]);
            high[a] = std::fmax(high[a], mesh.positions[3 * v + a]);
        }
    }
    double centre[3] = {0.0, 0.0, 0.0};
    double scale = settings.scale;
    if (settings.centre || settings.fit > 0.0) {
        for (int a = 0; a < 3; ++a) centre[a] = low[a] + (high[a] - low[a]) / 2.0;
    }
    if (settings.fit > 0.0) {
        const double extent = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
        if (extent > 0.0 && std::isfinite(extent)) {
            scale = settings.fit / extent;
        } else {
            out->warnings.push_back("the model has no extent to fit; it is only centred");
        }
    }
    // The one rounding to float32 happens here; with no option the value passes unchanged.
    std::vector<float> placed(mesh.positions.size());
    std::vector<bool> used(mesh.VertexCount(), false);
    for (const uint32_t v : mesh.corners) used[v] = true;
    for (size_t v = 0; v < mesh.VertexCount(); ++v) {
        if (!used[v]) continue;
        for (int a = 0; a < 3; ++a) {
            double value = mesh.positions[3 * v + a];
            if (settings.centre || settings.fit > 0.0) value -= centre[a];
            value *= scale;
            if (a == 1 && settings.flipY) value = -value;
            placed[3 * v + a] = static_cast<float>(value);
            if (!std::isfinite(placed[3 * v + a])) {
                *error = path + ": vertex " + std::to_string(v + 1) + " lies beyond the float range after scaling";
                return false;
            }
        }
    }

    std::vector<ImportedPolygon>& polygons = out->polygons;
    polygons.reserve(mesh.FaceCount());
    std::vector<uint32_t> face;
    std::vector<FacePoint> points;
    std::vector<std::array<int, 3>> triangles;
    int32_t fanned = 0;
    for (size_t f = 0; f < mesh.FaceCount(); ++f) {
        const uint32_t* corners = mesh.FaceCorners(f);
        const int count = static_cast<int>(mesh.CornerCount(f));
        face.assign(corners, corners + count);
        // Mirrored, the corners run the other way round: reversed, the first kept.
        if (settings.flipY) std::reverse(face.begin() + 1, face.end());
        auto polygonOf = [&](const int* picks, int n) {
            ImportedPolygon p;
            p.count = static_cast<uint8_t>(n);
            p.colour = colours[f];
            for (int k = 0; k < n; ++k) {
                const uint32_t v = face[static_cast<size_t>(picks[k])];
                p.x[k] = placed[3 * v];
                p.y[k] = placed[3 * v + 1];
                p.z[k] = placed[3 * v + 2];
            }
            return p;
        };
        if (count <= 4) {
            const int picks[4] = {0, 1, 2, 3};
            polygons.push_back(polygonOf(picks, count));
            ++(count == 3 ? out->triangles : out->quadrilaterals);
            continue;
        }
        ++out->largerFaces;
        points.clear();
        for (const uint32_t v : face) points.push_back({placed[3 * v], placed[3 * v + 1], placed[3 * v + 2]});
        triangles.clear();
        if (!TriangulateFace(points, &triangles)) ++fanned;
        for (const auto& t : triangles) {
            polygons.push_back(polygonOf(t.data(), 3));
            ++out->splitTriangles;
        }
    }

    if (fanned > 0) {
        out->warnings.push_back(std::to_string(fanned) + (fanned == 1 ? " face" : " faces") +
                                " crossing itself, without area or of more than " +
                                std::to_string(LARGEST_EAR_CLIPPED_FACE) + " corners split as a fan");
    }
    if (polygons.size() > static_cast<size_t>(settings.budget)) {
        out->overBudget = true;
        const BudgetResult fitted = FitToBudget(&polygons, settings.budget);
        out->trianglesIn = fitted.trianglesIn;
        out->trianglesOut = fitted.trianglesOut;
        out->coarse = fitted.coarse;
        out->error = fitted.error;
        out->mergedQuadrilaterals = fitted.mergedQuadrilaterals;
    }
    if (settings.shade) Shade(settings, &polygons);
    if (settings.order == PolygonOrder::BackToFront) SortBackToFront(settings, &polygons);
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
