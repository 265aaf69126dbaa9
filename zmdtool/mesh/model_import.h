// A model as read (SourceMesh) made into editor polygons.
//
// In this order: each face takes the colour byte of --colour, else the palette entry
// nearest to its own colour (the nearest shade of the --ramp when one is forced),
// else the default colour 32. Faces of 3 and 4 corners stay as they are; a face of
// more corners is cut into triangles by ear clipping, concave faces too. The
// triangles of a format that holds nothing else (SourceMesh::trianglesOnly, every
// face a triangle) join in pairs into flat convex quadrilaterals (polygon_budget.h)
// on every import. A model of more polygons than the budget is then fitted to it
// (polygon_budget.h). The polygons written are then centred (--centre, --fit) and
// scaled (--scale, or --fit so that their largest extent is the size asked) and,
// with --flip-y, mirrored in Y, in double precision from the coordinates read and
// rounded to float once; with --flip-y every face's corners are reversed too (the
// first stays first), so the model stays right side out. --shade darkens each
// polygon's shade within its ramp by the light that falls on it, and --order
// back-to-front orders the polygons for the view (polygon_order.h). With none of
// these options the corners pass unchanged.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "zmdtool/mesh/import_settings.h"
#include "zmdtool/mesh/source_mesh.h"

namespace zmdtool {

constexpr uint8_t DEFAULT_IMPORT_COLOUR = 32;

struct ImportedPolygon {
    uint8_t count = 0;  // 3 or 4
    float x[4] = {};
    float y[4] = {};
    float z[4] = {};
    uint8_t colour = 0;
};

struct ModelImport {
    std::vector<ImportedPolygon> polygons;
    std::vector<std::string> warnings;
    int32_t triangles = 0;       // faces of 3 corners read
    int32_t quadrilaterals = 0;  // faces of 4 corners read
    int32_t largerFaces = 0;     // faces of 5 or more corners read
    int32_t splitTriangles = 0;  // triangles those gave
    int32_t uncoloured = 0;      // faces without a colour, given colour 32
    // Placing: every coordinate read became (coordinate - centre) x scale.
    double centre[3] = {0.0, 0.0, 0.0};
    double scale = 1.0;
    // Pairs of triangles of a triangles-only format joined, within the budget or not.
    bool joinedTriangles = false;
    // Fitting to the budget, when the faces gave more polygons than it allows.
    bool overBudget = false;
    int32_t trianglesIn = 0;           // triangles that the simplification started from
    int32_t trianglesOut = 0;          // triangles it left (trianglesIn when merging alone was enough)
    bool coarse = false;               // the careful simplifier stopped above the budget: the coarse one finished
    double error = 0.0;                // the simplification's error, relative to the model's extent
    int32_t mergedQuadrilaterals = 0;  // pairs of triangles merged into one polygon (both cases)
};

// Builds out from mesh. palette is 768 bytes of 6-bit red, green, blue. Returns
// false with a message in reason (starting with path) when the model cannot be
// made: no faces, a coordinate beyond the float range after scaling.
bool BuildModelImport(const SourceMesh& mesh, const std::string& path, const ImportSettings& settings,
                      const uint8_t* palette, ModelImport& out, std::string& reason);

// Puts the polygons into the model storage, cleared first, the fourth slot of a
// triangle zero. Refuses (false, storage untouched) more than MAX_POLYGONS.
bool StoreImportedModel(const ModelImport& imported);

// The signed volume of closed polygons (positive when the corners of every face
// run counter-clockwise seen from outside, by the right-hand rule), and the same
// for the model in storage.
double SignedVolume(const std::vector<ImportedPolygon>& polygons);
double StoredSignedVolume();

// Mirrors the model in storage in Y and reverses the corners of every polygon of 3
// or 4 corners (the first kept first), so that it stays right side out: the form
// export gives to tools whose +Y is up.
void FlipStoredModelY();

}  // namespace zmdtool
