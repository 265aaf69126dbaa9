// The model in storage as Wavefront OBJ text with its MTL material text.
//
// Polygons of 3 and 4 corners become faces, in list order with their corners in
// order, so the drawing order and the winding survive. Corners at exactly the same
// coordinates (bit for bit) share one "v" line. One material per colour byte used,
// named "colour_NNN", its diffuse colour (Kd) the palette colour in linear light,
// as Blender writes and reads it and as the .glb export gives it. Polygons that no
// face can hold (a corner count other than 3 or 4, or a coordinate that is not
// finite) are kept as comments and each gives a warning. Coordinates are written
// with nine significant digits, enough to read back every float exactly.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zmdtool {

struct ObjExport {
    std::string obj;
    std::string mtl;
    std::vector<std::string> warnings;  // one line per polygon kept as a comment
    int32_t faces = 0;
    int32_t vertices = 0;
    int32_t materials = 0;
};

// Builds both texts from polygonCount, vertexCount, colour and the coordinates.
// mtlName is the file name that the "mtllib" line names; source names the model in
// the header comments; palette is 768 bytes of 6-bit red, green, blue.
void BuildObjExport(const uint8_t* palette, const std::string& mtlName, const std::string& source, ObjExport& out);

}  // namespace zmdtool
