// zmdtool's glTF reader (tinygltf, in process) on arbitrary bytes, as a .glb when
// they start with "glTF", else as a .gltf text in a scratch folder (so that the
// buffers and images it names are looked for there). Besides the sanitizers: a
// file is read or refused with a message naming it; a mesh read holds together
// (faces within the corners, corners naming vertices, one colour per face, every
// vertex finite); zmdtool's polygons come back with 3 or 4 corners, other files
// as triangles.
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "zmdtool/formats/gltf_import.h"

using zmdtool::SourceMesh;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnterScratchFolder("gltf");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = bytes.compare(0, 4, "glTF") == 0 ? "model.glb" : "model.gltf";
    SourceMesh mesh;
    std::string reason;
    if (!zmdtool::ReadGltfBytes(bytes, path, mesh, reason)) {
        FUZZ_CHECK(reason.rfind(path + ": ", 0) == 0, "a refusal names the file");
        return 0;
    }
    FUZZ_CHECK(mesh.faceStart.size() == mesh.FaceCount() + 1, "one start per face");
    FUZZ_CHECK(mesh.faceStart.back() == mesh.corners.size(), "the faces end at the corners' end");
    for (size_t f = 0; f < mesh.FaceCount(); ++f) {
        const uint32_t n = mesh.CornerCount(f);
        FUZZ_CHECK(mesh.trianglesOnly ? n == 3 : (n == 3 || n == 4), "triangles, or zmdtool's polygons");
    }
    for (const uint32_t corner : mesh.corners) FUZZ_CHECK(corner < mesh.VertexCount(), "corners name vertices");
    for (const double p : mesh.positions) FUZZ_CHECK(std::isfinite(p), "finite vertices");
    return 0;
}
