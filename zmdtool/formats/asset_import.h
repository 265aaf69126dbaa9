// Model files of every format the Open Asset Import Library reads (PLY, STL, OFF,
// glTF 2.0, FBX, 3DS, Collada and the rest), as a SourceMesh.
//
// The scene's node transforms are applied (an FBX file's up and front axes too: its
// mesh comes out in glTF's axes, as Collada's does), every mesh's faces of 3 or more corners
// kept in their own winding (lines and points are skipped with a warning). A face's
// colour is, in this order: its vertices' colours averaged over the face; its
// material's base-colour or diffuse texture sampled over the face (times the
// material's colour); its material's colour (in linear light for glTF's base colour
// and for OBJ, FBX and Collada, as Blender writes them; turned into display values).
// The library's stand-in material of a file without materials gives no colour, and
// so does PLY's material (the library makes one up; PLY keeps colours in its
// vertices). A material named "colour_NNN" settles ties.
#pragma once
#include <string>

#include "zmdtool/mesh/source_mesh.h"

namespace zmdtool {

enum class AssetRead { Read, NotAModel, Failed };

// Reads the model file at path. NotAModel when no reader of the library takes the
// file; Failed with a message in reason when the file cannot be read or used.
AssetRead ReadAssetFile(const std::string& path, SourceMesh& mesh, std::string& reason);

}  // namespace zmdtool
