// Wavefront OBJ faces as editor polygons, read through tinyobjloader.
//
// Faces of 3 and 4 corners are kept as they are; a face of more corners is split
// into a fan of triangles from its first corner, in its own winding. Each polygon
// takes the colour byte of --colour, else the palette entry nearest to its
// material's diffuse colour (a material named "colour_NNN" settles ties, so the
// four blacks of the palette come back as they were exported), else the editor's
// default colour 32. Coordinates are centred, scaled and flipped in double
// precision and rounded to float once. Vertex lines whose numbers are not numbers,
// faces that name a vertex that does not exist, and coordinates beyond the float
// range are errors; lines, points and faces of fewer than 3 corners are skipped
// with a warning.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "zmdtool/command_line.h"

constexpr uint8_t DEFAULT_IMPORT_COLOUR = 32;

struct ImportedPolygon {
    uint8_t count = 0;  // 3 or 4
    float x[4] = {};
    float y[4] = {};
    float z[4] = {};
    uint8_t colour = 0;
};

struct ObjImport {
    std::vector<ImportedPolygon> polygons;
    std::vector<std::string> warnings;
    int32_t triangles = 0;       // faces of 3 corners
    int32_t quadrilaterals = 0;  // faces of 4 corners
    int32_t largerFaces = 0;     // faces of 5 or more corners
    int32_t splitTriangles = 0;  // triangles those gave
    int32_t uncoloured = 0;      // faces without a material, given colour 32
};

// Parses objText (the content of the file at objPath; material files are looked
// for beside it). palette is 768 bytes of 6-bit red, green, blue. Returns false
// with a message in error for a malformed file.
bool ImportObjText(const std::string& objText, const std::string& objPath, const ImportSettings& settings,
                   const uint8_t* palette, ObjImport* out, std::string* error);

// Puts the polygons into the model storage, cleared first, the fourth slot of a
// triangle zero. Refuses (false, storage untouched) more than MAX_POLYGONS.
bool StoreImportedModel(const ObjImport& imported);
