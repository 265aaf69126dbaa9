// The axes of model files and the editor's. The editor's start camera looks along
// +Z with +X to the right and +Y down the screen, so a model faces it when its
// front points to -Z and its top to -Y. A file's axes are its up and its front;
// its mesh is turned into the editor's axes, never mirrored, so a ship's right
// side stays its right and the winding of its faces stays outward:
//   editor X = p . (up x front), editor Y = -(p . up), editor Z = -(p . front).
// Every axis is one of the file's own, so the turn only swaps and negates
// coordinates: exact, and undone exactly on the way out.
#pragma once
#include <cstdint>
#include <string>

#include "zmdtool/mesh/source_mesh.h"

namespace zmdtool {

enum class Axis : uint8_t { PlusX, MinusX, PlusY, MinusY, PlusZ, MinusZ };

struct FileAxes {
    Axis up = Axis::PlusY;
    Axis front = Axis::PlusZ;
};

// glTF's axes (+Y up, the front towards +Z), which FBX and Collada as the Open
// Asset Import Library gives them, and OBJ as Blender writes it, share.
constexpr FileAxes GLTF_AXES = {Axis::PlusY, Axis::PlusZ};

// The axes of a file whose up is up (--up): y is glTF's; z is Blender's own (+Z
// up, the front towards -Y), as it writes STL and PLY; -y and -z the same upside
// down (-y is the editor's own axes).
FileAxes AxesWithUp(Axis up);

// "y", "z", "-y", "-z"; false for anything else.
bool ParseUpAxis(const std::string& text, Axis& up);

// The mesh's vertices, from the file's axes into the editor's.
void TurnIntoEditorAxes(SourceMesh& mesh, const FileAxes& axes);

// The mesh's vertices, from one file's axes into another's.
void TurnMeshAxes(SourceMesh& mesh, const FileAxes& from, const FileAxes& to);

// Every slot of the stored model, from the editor's axes into the file's.
void TurnStoredModelIntoFileAxes(const FileAxes& axes);

}  // namespace zmdtool
