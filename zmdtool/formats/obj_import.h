// Wavefront OBJ files read through tinyobjloader.
//
// Every face of 3 or more corners is kept in its own winding, with the colour of its
// vertices (averaged over the face) when the vertex lines give colours, else its
// material's diffuse colour, Kd, in linear light as Blender writes it (a material named "colour_NNN" settles ties, so
// the four blacks of the palette come back as they were exported), else none. Coordinates are kept in double precision.
// Vertex lines whose numbers are not numbers and faces that name a vertex that does not exist are errors; lines, points
// and faces of fewer than 3 corners are skipped with a warning. Material files are looked for beside the OBJ file and
// read as every input file is (host_files.h).
#pragma once
#include <cstdint>
#include <string>

#include "zmdtool/mesh/import_settings.h"
#include "zmdtool/mesh/model_import.h"
#include "zmdtool/mesh/source_mesh.h"

namespace zmdtool {

// Parses objText, the content of the file at objPath, into mesh. Returns false with
// a message in reason for a malformed file.
bool ReadObjText(const std::string& objText, const std::string& objPath, SourceMesh& mesh, std::string& reason);

// ReadObjText, then BuildModelImport.
bool ImportObjText(const std::string& objText, const std::string& objPath, const ImportSettings& settings,
                   const uint8_t* palette, ModelImport& out, std::string& reason);

}  // namespace zmdtool
