// zmdtool's caged reader of other formats on arbitrary bytes: the first byte picks
// the file's extension (and so the reader of the library that takes it), the rest
// is the file. The reader runs in its cage with a short time limit and a small
// memory limit. Besides the sanitizers: the cage always answers (a mesh, "not a
// model", or a message naming the file), never with a mesh whose faces reach
// outside its corners or corners outside its vertices, and every vertex it gives
// is finite.
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "zmdtool/formats/host_reader_cage.h"

using zmdtool::AssetRead;
using zmdtool::SourceMesh;

namespace {

const char* const EXTENSIONS[] = {"ply", "stl", "off",  "dae", "fbx", "3ds", "cob", "x",
                                  "ase", "ac",  "ms3d", "lwo", "md2", "smd", "nff", "xgl"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnterScratchFolder("caged-import");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string path = std::string("model.") + EXTENSIONS[data[0] % std::size(EXTENSIONS)];
    fuzzsupport::WriteWholeFile(path, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    zmdtool::ReaderLimits limits;
    limits.seconds = 2.0;
    limits.bytes = uint64_t(256) << 20;
    SourceMesh mesh;
    std::string reason;
    const AssetRead read = zmdtool::ReadAssetFileCaged(path, limits, mesh, reason);
    if (read == AssetRead::Failed) {
        FUZZ_CHECK(reason.find(path) != std::string::npos, "a failure names the file");
        return 0;
    }
    if (read == AssetRead::NotAModel) return 0;
    FUZZ_CHECK(mesh.faceStart.size() == mesh.FaceCount() + 1, "one start per face");
    FUZZ_CHECK(mesh.faceStart.back() == mesh.corners.size(), "the faces end at the corners' end");
    for (const uint32_t corner : mesh.corners) FUZZ_CHECK(corner < mesh.VertexCount(), "corners name vertices");
    for (const double p : mesh.positions) FUZZ_CHECK(std::isfinite(p), "finite vertices");
    return 0;
}
