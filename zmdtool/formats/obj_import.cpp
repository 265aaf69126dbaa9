/*
 * Turns OBJ text into a SourceMesh and hands that on to become a ModelImport. The text is walked
 * twice: first to check the vertex lines and note whether they carry colours, then by
 * tinyobjloader, which calls back for material files. The parsed shapes are flattened into one
 * list of corners, with one colour settled per face. Malformed vertices or faces end the reading
 * with a reason that starts with the path; lesser trouble is gathered in the mesh's warnings.
 */
#include "zmdtool/formats/obj_import.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>

#include <tiny_obj_loader.h>

#include "zmdtool/formats/colour_names.h"
#include "options/option_table.h"
#include "zmdtool/formats/host_files.h"
#include "zmdtool/formats/obj_export.h"
#include "zmdtool/mesh/palette_match.h"

namespace zmdtool {

namespace {

// Looks for material files in the folder of the OBJ file, by the name that its
// "mtllib" line gives.
class MaterialBesideObj : public tinyobj::MaterialReader {
public:
    explicit MaterialBesideObj(std::string folder) : folder_(std::move(folder)) {}

    bool operator()(const std::string& name, std::vector<tinyobj::material_t>* materials,
                    std::map<std::string, int>* names, std::string* warn, std::string* err) override {
        // An absolute name is taken as it stands; "ship.mtl" named by "models/ship.obj" becomes
        // "models/ship.mtl".
        const std::string path = folder_.empty() || (!name.empty() && name[0] == '/') ? name : folder_ + "/" + name;
        std::string text;
        std::string error;
        // An unreadable material file is a warning and not an error: the geometry still loads, and
        // faces without vertex colours end up with an empty SourceColour.
        if (!ReadInputFile(path, text, error)) {
            *warn += "material file " + path + " not read (" + error + "); its faces get colour " +
                     std::to_string(DEFAULT_IMPORT_COLOUR) + "\n";
            return false;
        }
        std::istringstream stream(text);
        tinyobj::LoadMtl(names, materials, &stream, warn, err);
        return true;
    }

private:
    std::string folder_;
};

// The lines of a text already in memory, read in place: an istringstream would copy
// the whole text first, and an OBJ file of a large model is tens of megabytes.
class TextInPlace : public std::streambuf {
public:
    // Keeps pointers into text, so text must outlive the buffer and stay unchanged while it is
    // read.
    explicit TextInPlace(const std::string& text) {
        // Only read through: the buffer's get area never writes.
        char* begin = const_cast<char*>(text.data());
        setg(begin, begin, begin + text.size());
    }
};

// The folder comes without its trailing '/', except for the root: "models/ship.obj" gives
// "models", "/ship.obj" gives "/" and "ship.obj" gives an empty string.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// tinyobjloader reads a number it cannot parse as 0 without a word; every vertex
// line is therefore checked first: "v" and three to seven numbers, a comment
// allowed after them.
bool CheckVertexLines(const std::string& text, const std::string& path, bool& vertexColours, std::string& reason) {
    vertexColours = false;
    TextInPlace buffer(text);
    std::istream lines(&buffer);
    std::string line;
    int32_t number = 0;
    while (std::getline(lines, line)) {
        ++number;
        size_t at = line.find_first_not_of(" \t");
        // The blank required after the 'v' keeps "vn" and "vt" lines out of the check.
        if (at == std::string::npos || line[at] != 'v' || at + 1 >= line.size() ||
            (line[at + 1] != ' ' && line[at + 1] != '\t')) {
            continue;
        }
        // The words after the "v", split where a stream's >> would split them.
        static const char* const SPACE = " \t\n\v\f\r";
        std::string word;
        int values = 0;
        bool good = true;
        for (size_t from = line.find_first_not_of(SPACE, at + 1); from != std::string::npos;
             from = line.find_first_not_of(SPACE, from)) {
            // The last word of a line has no blank after it; min turns the npos of that search
            // into the line's end.
            const size_t to = std::min(line.find_first_of(SPACE, from), line.size());
            word.assign(line, from, to - from);
            from = to;
            if (word[0] == '#') break;
            double value = 0.0;
            good = good && options::ReadFiniteNumber(word, value);
            ++values;
        }
        // Six values are a position with red, green and blue, while the four of "v 1 2 3 1" are
        // not taken as colour. A single such line sets the flag for the whole text.
        if (values >= 6) vertexColours = true;
        if (!good || values < 3 || values > 7) {
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
            reason = path + ":" + std::to_string(number) + ": a vertex needs three finite numbers: '" + line + "'";
            return false;
        }
    }
    return true;
}

// Splits the loader's text into one message per line, without trailing full stops and blanks, and
// drops empty lines. ReadObjText also uses it to pick the first line of an error as its reason.
void AddWarnings(const std::string& text, std::vector<std::string>& warnings) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '.')) line.pop_back();
        if (!line.empty()) warnings.push_back(line);
    }
}

}  // namespace

// The mesh is emptied first and filled face by face, so after a false return it may hold part of
// the model and must not be used.
bool ReadObjText(const std::string& objText, const std::string& objPath, SourceMesh& mesh, std::string& reason) {
    mesh = SourceMesh{};
    bool vertexColours = false;
    if (!CheckVertexLines(objText, objPath, vertexColours, reason)) return false;

    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn;
    std::string err;
    TextInPlace buffer(objText);
    std::istream stream(&buffer);
    MaterialBesideObj reader(FolderOf(objPath));
    // The first false keeps polygons whole instead of splitting them into triangles; the second
    // stops the loader from filling in white where vertices have no colours.
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &stream, &reader, false, false)) {
        std::vector<std::string> reasons;
        AddWarnings(err, reasons);
        reason = objPath + ": " + (reasons.empty() ? std::string("not a readable OBJ file") : reasons.front());
        return false;
    }
    AddWarnings(warn, mesh.warnings);
    AddWarnings(err, mesh.warnings);

    std::vector<SourceColour> materialColours;
    // One entry per material in the loader's order, so that a face's material id indexes this list
    // directly.
    for (const tinyobj::material_t& material : materials) {
        SourceColour c;
        // Kd is linear light, as Blender writes it.
        c.red = LinearToDisplay(material.diffuse[0]);
        c.green = LinearToDisplay(material.diffuse[1]);
        c.blue = LinearToDisplay(material.diffuse[2]);
        c.preferred = ColourNamed(material.name);
        c.known = true;
        materialColours.push_back(c);
    }

    // Counted before the move below, which takes the coordinates out of attrib; the check of each
    // corner's index relies on this total.
    const int vertexTotal = static_cast<int>(attrib.vertices.size() / 3);
    mesh.positions = std::move(attrib.vertices);
    size_t faces = 0;
    size_t corners = 0;
    for (const tinyobj::shape_t& shape : shapes) {
        faces += shape.mesh.num_face_vertices.size();
        corners += shape.mesh.indices.size();
    }
    mesh.faceStart.reserve(faces + 1);
    mesh.faceColour.reserve(faces);
    mesh.corners.reserve(corners);
    int32_t faceNumber = 0;
    int32_t lines = 0;
    int32_t points = 0;
    for (const tinyobj::shape_t& shape : shapes) {
        const tinyobj::mesh_t& shapeMesh = shape.mesh;
        // The two counts differ in kind: "l 1 2 3" adds one line element, while "p 1 2 3" adds
        // three points.
        lines += static_cast<int32_t>(shape.lines.num_line_vertices.size());
        points += static_cast<int32_t>(shape.points.indices.size());
        size_t next = 0;
        for (size_t f = 0; f < shapeMesh.num_face_vertices.size(); ++f) {
            ++faceNumber;
            const size_t count = shapeMesh.num_face_vertices[f];
            // Corner counts above 255 wrap in the loader: 258 corners arrive as 2 and are caught
            // here, as is a count that would run past the end of the indices.
            if (count < 3 || next + count > shapeMesh.indices.size()) {
                reason =
                    objPath + ": face " + std::to_string(faceNumber) + " has more corners than the reader can hold";
                return false;
            }
            SourceColour vertexAverage;
            for (size_t k = 0; k < count; ++k) {
                const int v = shapeMesh.indices[next + k].vertex_index;
                if (v < 0 || v >= vertexTotal) {
                    reason = objPath + ": face " + std::to_string(faceNumber) +
                             " names a vertex that does not exist (" + std::to_string(vertexTotal) +
                             " vertices in the file)";
                    return false;
                }
                mesh.corners.push_back(static_cast<uint32_t>(v));
                if (vertexColours && attrib.colors.size() >= 3 * static_cast<size_t>(v) + 3) {
                    // Each corner adds its share, so a face of four corners with reds 1, 1, 0 and
                    // 0 gets 0.25 + 0.25 = 0.5. Unlike Kd, these values do not go through
                    // LinearToDisplay.
                    vertexAverage.red += attrib.colors[3 * v] / count;
                    vertexAverage.green += attrib.colors[3 * v + 1] / count;
                    vertexAverage.blue += attrib.colors[3 * v + 2] / count;
                    vertexAverage.known = true;
                }
            }
            next += count;
            const int material = f < shapeMesh.material_ids.size() ? shapeMesh.material_ids[f] : -1;
            // Vertex colours win over the material. The corners are already in the mesh when
            // EndFace is given the face's colour.
            if (vertexAverage.known) {
                mesh.EndFace(vertexAverage);
            } else if (material >= 0 && material < static_cast<int>(materialColours.size())) {
                mesh.EndFace(materialColours[static_cast<size_t>(material)]);
            } else {
                mesh.EndFace(SourceColour{});
            }
        }
        // Catches wrapped counts that still look valid: a face of 300 corners arrives as 44, which
        // leaves 256 indices over once the shape's faces are used up.
        if (next != shapeMesh.indices.size()) {
            reason = objPath + ": a face has more corners than the reader can hold (255)";
            return false;
        }
    }
    if (lines > 0) mesh.warnings.push_back(std::to_string(lines) + " line elements skipped");
    if (points > 0) mesh.warnings.push_back(std::to_string(points) + " point elements skipped");
    return true;
}

// objPath is not opened here; it serves the messages and the search for material files.
bool ImportObjText(const std::string& objText, const std::string& objPath, const ImportSettings& settings,
                   const uint8_t* palette, ModelImport& out, std::string& reason) {
    out = ModelImport{};
    SourceMesh mesh;
    if (!ReadObjText(objText, objPath, mesh, reason)) return false;
    return BuildModelImport(mesh, objPath, settings, palette, out, reason);
}

}  // namespace zmdtool
