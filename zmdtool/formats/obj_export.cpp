/*
 * Turns the polygon model in the global arrays into the text of a Wavefront OBJ file and of its
 * MTL material library; writing them to disk is left to the caller. BuildObjExport passes over the
 * polygons once, numbering distinct positions and collecting vertex and face lines in separate
 * strings. Polygons that FitsAFace refuses become comment lines, each with a warning. The pass
 * also marks the colours that faces use, and the materials are made from those marks afterwards.
 */
#include "zmdtool/formats/obj_export.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "model/model.h"
#include "zmdtool/formats/colour_names.h"
#include "zmdtool/mesh/palette_match.h"

using model::CornersOf;

namespace zmdtool {

namespace {

using PositionBits = std::array<uint32_t, 3>;

uint32_t BitsOf(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Nine significant digits identify every float32; "%.9g" never writes more text
// than the buffer holds.
std::string FormatCoordinate(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

std::string FormatPoint(int slot) {
    return FormatCoordinate(coordX[slot]) + " " + FormatCoordinate(coordY[slot]) + " " + FormatCoordinate(coordZ[slot]);
}

bool FitsAFace(int polygon) {
    const int count = vertexCount[polygon];
    // Checked before the loop, so that k runs over no more than four slots.
    if (count != 3 && count != 4) return false;
    for (int k = 0; k < count; ++k) {
        const int slot = SLOTS_PER_POLYGON * polygon + k;
        if (!std::isfinite(coordX[slot]) || !std::isfinite(coordY[slot]) || !std::isfinite(coordZ[slot])) {
            return false;
        }
    }
    return true;
}

std::string CommentFor(int polygon, std::string& warning) {
    const int count = vertexCount[polygon];
    std::string reason = std::to_string(count) + (count == 1 ? " corner" : " corners");
    // Call this only for polygons that FitsAFace refused: with 3 or 4 corners, a coordinate that
    // is not finite is then the one reason left.
    if (count == 3 || count == 4) reason += " and a coordinate that is not finite";
    std::string comment = "# polygon " + std::to_string(polygon) + ": " + reason + ", colour " +
                          std::to_string(colour[polygon]) + ", not a face";
    for (int k = 0; k < CornersOf(polygon); ++k) {
        comment += " (" + FormatPoint(SLOTS_PER_POLYGON * polygon + k) + ")";
    }
    warning = "polygon " + std::to_string(polygon) + " has " + reason + "; kept as a comment, not a face";
    return comment + "\n";
}

std::string FormatDiffuse(const uint8_t* palette, uint8_t c) {
    // In linear light, as Blender writes and reads Kd (and as the .glb's base colour).
    const DiffuseColour d = PaletteEntryColour(palette, c);
    char text[96];
    std::snprintf(text, sizeof text, "Kd %.6f %.6f %.6f\n", DisplayToLinear(d.red), DisplayToLinear(d.green),
                  DisplayToLinear(d.blue));
    return text;
}

// A file name as it may stand in a comment line: control characters become '?'.
std::string PrintableName(const std::string& name) {
    std::string text = name;
    for (char& c : text) {
        // A line break in the name would end the comment and let the rest be read as a statement.
        // The cast keeps bytes of 128 and above, as in UTF-8 names, from counting as negative and
        // being replaced.
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    }
    return text;
}

}  // namespace

void BuildObjExport(const uint8_t* palette, const std::string& mtlName, const std::string& source, ObjExport& out) {
    out = ObjExport{};
    std::map<PositionBits, int32_t> vertexNumbers;
    std::string vertexLines;
    std::string faceLines;
    bool used[256] = {};
    // No colour is -1, so the first face always gets a usemtl line. Polygons kept as comments do
    // not touch this value, so faces of one colour on either side of them share one usemtl.
    int previousColour = -1;

    for (int polygon = 0; polygon < polygonCount; ++polygon) {
        if (!FitsAFace(polygon)) {
            std::string warning;
            faceLines += CommentFor(polygon, warning);
            out.warnings.push_back(warning);
            continue;
        }
        if (colour[polygon] != previousColour) {
            previousColour = colour[polygon];
            faceLines += "usemtl " + MaterialName(colour[polygon]) + "\n";
        }
        used[colour[polygon]] = true;
        std::string face = "f";
        for (int k = 0; k < vertexCount[polygon]; ++k) {
            const int slot = SLOTS_PER_POLYGON * polygon + k;
            // Positions are merged by their bits, not by closeness: 0 and -0 compare equal as
            // floats but become two vertices here.
            const PositionBits key = {BitsOf(coordX[slot]), BitsOf(coordY[slot]), BitsOf(coordZ[slot])};
            auto found = vertexNumbers.find(key);
            if (found == vertexNumbers.end()) {
                // OBJ counts vertices from 1 in the order of their v lines. The size is taken
                // before the insertion, so the first position gets 0 + 1 = 1; the v line must be
                // appended in the same step to keep numbers and lines matched.
                found = vertexNumbers.emplace(key, static_cast<int32_t>(vertexNumbers.size()) + 1).first;
                vertexLines.append("v ").append(FormatPoint(slot)).append("\n");
            }
            face.append(" ").append(std::to_string(found->second));
        }
        faceLines += face + "\n";
        ++out.faces;
    }
    out.vertices = static_cast<int32_t>(vertexNumbers.size());

    const std::string name = PrintableName(source);
    out.obj.append("# ").append(name).append(": ").append(std::to_string(polygonCount)).append(" polygons\n");
    out.obj.append("mtllib ").append(mtlName).append("\n");
    // Vertices go first, so every face refers to lines already read.
    out.obj.append(vertexLines).append(faceLines);

    out.mtl.append("# colours of ").append(name).append(" from the editor's palette\n");
    for (int c = 0; c < 256; ++c) {
        // A colour found only on polygons kept as comments gets no material, as no usemtl names
        // it.
        if (!used[c]) continue;
        ++out.materials;
        out.mtl += "\nnewmtl " + MaterialName(static_cast<uint8_t>(c)) + "\n";
        out.mtl += FormatDiffuse(palette, static_cast<uint8_t>(c));
        out.mtl += "Ks 0.000000 0.000000 0.000000\nillum 1\n";
    }
}

}  // namespace zmdtool
