// The model in storage as glTF 2.0 binary (.glb), as viewers and other 3D tools
// open it.
//
// One mesh; one primitive and one material per colour byte used, named
// "colour_NNN", flat and unlit (KHR_materials_unlit) in the palette colour (its
// display value turned into glTF's linear base colour), double-sided since the
// editor draws both sides. Every polygon of 3 or 4 corners gives its own corners
// (flat, nothing shared across polygons) with its own normal, and one or two
// triangles in its corner order (0 1 2, 0 2 3); the primitive's extras record each
// polygon's corner count and place in the model's list ({"zmdtool": {"corners":
// [...], "order": [...]}}), so that zmdtool's reader (gltf_import.h) gives back the
// model as it was while other readers see plain triangles. Polygons that no triangle can hold
// (a corner count other than 3 or 4, or a coordinate that is not finite) are left
// out, each with a warning.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zmdtool {

struct GlbExport {
    std::string bytes;
    std::vector<std::string> warnings;
    int32_t polygons = 0;  // polygons written
    int32_t triangles = 0;
    int32_t materials = 0;
};

// Builds the file from the storage. palette is 768 bytes of 6-bit red, green,
// blue; source names the model in the file's asset record. False with a message
// when the writer fails.
bool BuildGlbExport(const uint8_t* palette, const std::string& source, GlbExport& out, std::string& reason);

}  // namespace zmdtool
