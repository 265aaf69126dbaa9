// A model as a reader found it, before it becomes editor polygons: vertices in
// double precision, faces of any number of corners in their own winding, and the
// colour each face asked for. Every reader (OBJ, the other formats) fills one.
// A reader of a format that holds nothing but triangles (STL, glTF, PLY as tools
// write it) sets trianglesOnly: its triangles are often the halves of the source's
// quadrilaterals, and the import joins such pairs again.
//
// The colours are a table that faces name an entry of: a reader gives every face
// of a material that material's colour, so that a run of faces of one colour
// shares one entry (EndFace starts a new entry only for a face whose colour
// differs from the entry before, bit for bit), and a large mesh of one material
// holds one colour instead of one for each face.
#pragma once
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace zmdtool {

struct SourceColour {
    double red = 0.0;  // display values, 0..1
    double green = 0.0;
    double blue = 0.0;
    int16_t preferred = -1;  // the palette entry that settles a tie, -1 for none
    bool known = false;      // false: the face has no colour of its own
};

// The same colour bit for bit (0 and -0 apart, like any other two values).
inline bool SameSourceColour(const SourceColour& a, const SourceColour& b) {
    return std::bit_cast<uint64_t>(a.red) == std::bit_cast<uint64_t>(b.red) &&
           std::bit_cast<uint64_t>(a.green) == std::bit_cast<uint64_t>(b.green) &&
           std::bit_cast<uint64_t>(a.blue) == std::bit_cast<uint64_t>(b.blue) && a.preferred == b.preferred &&
           a.known == b.known;
}

struct SourceMesh {
    std::vector<double> positions;          // x, y, z of each vertex
    std::vector<uint32_t> faceStart{0};     // where each face starts in corners, and the end of the last
    std::vector<uint32_t> corners;          // vertex numbers, face after face
    std::vector<SourceColour> colourTable;  // the colours the faces ask for
    std::vector<uint32_t> faceColour;       // each face's entry of colourTable
    // Empty, or the number each vertex had as the reader found it, for messages: a
    // reader that welds the vertices at one place keeps the number of the first.
    std::vector<uint32_t> readNumber;
    std::vector<std::string> warnings;
    bool trianglesOnly = false;  // the format carries triangles alone

    size_t FaceCount() const { return faceColour.size(); }
    size_t VertexCount() const { return positions.size() / 3; }
    uint32_t CornerCount(size_t face) const { return faceStart[face + 1] - faceStart[face]; }
    const uint32_t* FaceCorners(size_t face) const { return corners.data() + faceStart[face]; }
    const SourceColour& ColourOf(size_t face) const { return colourTable[faceColour[face]]; }
    uint32_t NumberAsRead(uint32_t vertex) const { return readNumber.empty() ? vertex : readNumber[vertex]; }

    void AddVertex(double x, double y, double z) {
        positions.push_back(x);
        positions.push_back(y);
        positions.push_back(z);
    }
    // Closes the face whose corners were appended to corners since the last one.
    void EndFace(const SourceColour& colour) {
        faceStart.push_back(static_cast<uint32_t>(corners.size()));
        if (colourTable.empty() || !SameSourceColour(colourTable.back(), colour)) colourTable.push_back(colour);
        faceColour.push_back(static_cast<uint32_t>(colourTable.size() - 1));
    }
};

}  // namespace zmdtool
