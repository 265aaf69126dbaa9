// glTF 2.0 files (.gltf with the buffers and images it names, .glb) as a
// SourceMesh, read in process through tinygltf. Platform-free: every file is read
// through host_files.h, so the web page builds the same reader.
//
// The default scene (else the first, else every node without a parent) is walked
// with each node's transform; a node reached twice or a hierarchy deeper than
// MAX_GLTF_DEPTH is refused. Primitives of triangles, strips and fans are kept in
// their winding (reversed under a transform that mirrors, as glTF asks); points
// and lines are counted and skipped with a warning. Every accessor is checked
// against its buffer before a byte of it is read. A face's colour is, in this
// order: its vertices' COLOR_0 averaged in linear light; its material's base-colour
// texture sampled over the face, times the base-colour factor; the factor alone.
// A primitive without a material gives no colour. A material named "colour_NNN"
// settles ties.
//
// zmdtool's own files record each polygon in the primitive's extras
// ({"zmdtool": {"corners": [3, 4, ...], "order": [...]}}: the corner count of each
// polygon, whose corners follow each other in the vertices, and its place in the
// model's list). When every primitive's record matches its triangles exactly, the
// polygons come back whole and in their order; otherwise the mesh is triangles
// alone (trianglesOnly), as other tools write it.
#pragma once
#include <string>

#include "zmdtool/mesh/source_mesh.h"

namespace zmdtool {

constexpr int MAX_GLTF_DEPTH = 64;

// True for a path this reader takes: one ending in .gltf or .glb, in any case.
bool IsGltfPath(const std::string& path);

// Reads the file of bytes, named path (the folder of its buffers and images).
// False with a whole message in reason for a file that cannot be read or used.
bool ReadGltfBytes(const std::string& bytes, const std::string& path, SourceMesh& mesh, std::string& reason);

// Reads the file at path (ReadInputFile), then ReadGltfBytes.
bool ReadGltfFile(const std::string& path, SourceMesh& mesh, std::string& reason);

}  // namespace zmdtool
