/*
 * Turns the text of an OBJ file into polygons of three or four corners and copies such a list into
 * the editor's model arrays. Import first checks the vertex lines, then lets tinyobjloader parse
 * the text, matches each material to a palette entry and gathers the faces of all shapes.
 * Coordinates are placed last, because the centre depends on every face. Import writes only to its
 * result and error message; the global model changes in the separate store step, so a failed
 * import leaves it as it was.
 */
#include "zmdtool/obj_import.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>

#include <tiny_obj_loader.h>

#include "editor/model.h"
#include "zmdtool/host_files.h"
#include "zmdtool/obj_export.h"
#include "zmdtool/palette_match.h"

namespace {

// Looks for material files in the folder of the OBJ file, by the name that its
// "mtllib" line gives.
class MaterialBesideObj : public tinyobj::MaterialReader {
public:
    explicit MaterialBesideObj(std::string folder) : folder_(std::move(folder)) {}

    // LoadObj calls this for a material library and goes on after a false return, so a file that
    // cannot be read costs the colours but not the import.
    bool operator()(const std::string& name, std::vector<tinyobj::material_t>* materials,
                    std::map<std::string, int>* names, std::string* warn, std::string* err) override {
        // With folder models, a.mtl becomes models/a.mtl; an absolute name, or an OBJ path without
        // a folder, leaves the name as given.
        const std::string path = folder_.empty() || (!name.empty() && name[0] == '/') ? name : folder_ + "/" + name;
        std::string text;
        std::string error;
        int64_t length = 0;
        if (!ReadFileBytes(path, SIZE_MAX, &text, &length, &error)) {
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

// models/a.obj gives models and a.obj gives an empty string; /a.obj needs its own case, since an
// empty result would mean the current folder instead of the root.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// tinyobjloader reads a number it cannot parse as 0 without a word; every vertex
// line is therefore checked first: "v" and three to seven numbers, a comment
// allowed after them.
bool CheckVertexLines(const std::string& text, const std::string& path, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    int32_t number = 0;
    while (std::getline(lines, line)) {
        ++number;
        size_t at = line.find_first_not_of(" \t");
        // A blank must follow the v, which lets vt and vn lines pass unchecked.
        if (at == std::string::npos || line[at] != 'v' || at + 1 >= line.size() ||
            (line[at + 1] != ' ' && line[at + 1] != '\t')) {
            continue;
        }
        std::istringstream words(line.substr(at + 1));
        std::string word;
        int values = 0;
        bool good = true;
        while (words >> word) {
            if (word[0] == '#') break;
            double value = 0.0;
            good = good && ParseDecimal(word, &value);
            ++values;
        }
        // The upper limit leaves room for a weight or a colour after x, y and z; v 1 2 # 3 counts
        // two numbers and is refused.
        if (!good || values < 3 || values > 7) {
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
            *error = path + ":" + std::to_string(number) + ": a vertex needs three finite numbers: '" + line + "'";
            return false;
        }
    }
    return true;
}

// The preference that a material name "colour_NNN" gives, -1 for other names.
int16_t ColourNamed(const std::string& name) {
    // Comparing with the names that MaterialName makes keeps this in step with it without parsing
    // digits here; the counter is an int because a uint8_t would wrap before 256.
    for (int c = 0; c < 256; ++c) {
        if (name == MaterialName(static_cast<uint8_t>(c))) return static_cast<int16_t>(c);
    }
    return -1;
}

void AddWarnings(const std::string& text, std::vector<std::string>* warnings) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '.')) line.pop_back();
        if (!line.empty()) warnings->push_back(line);
    }
}

// One face of 3 or more corners as read: vertex numbers and its colour.
struct FaceRead {
    std::vector<int> corners;
    uint8_t colour = 0;
};

// Middle of the box around the corners in use, so vertices that no face names do not shift it.
// Needs at least one face: with none, the infinities would yield a NaN. Corners at -2 and 6 give
// 2.
double Centre(const std::vector<FaceRead>& faces, const std::vector<double>& vertices, int axis) {
    double low = INFINITY;
    double high = -INFINITY;
    for (const FaceRead& face : faces) {
        for (const int v : face.corners) {
            low = std::fmin(low, vertices[3 * v + axis]);
            high = std::fmax(high, vertices[3 * v + axis]);
        }
    }
    return low + (high - low) / 2.0;
}

}  // namespace

// On failure out can already hold warnings and some polygons, so its content counts only after a
// true return.
bool ImportObjText(const std::string& objText, const std::string& objPath, const ImportSettings& settings,
                   const uint8_t* palette, ObjImport* out, std::string* error) {
    *out = ObjImport{};
    if (!CheckVertexLines(objText, objPath, error)) return false;

    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn;
    std::string err;
    std::istringstream stream(objText);
    MaterialBesideObj reader(FolderOf(objPath));
    // The first false turns triangulation off, so quadrilaterals arrive whole and larger faces are
    // split below.
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &stream, &reader, false, false)) {
        std::vector<std::string> reasons;
        AddWarnings(err, &reasons);
        *error = objPath + ": " + (reasons.empty() ? std::string("not a readable OBJ file") : reasons.front());
        return false;
    }
    AddWarnings(warn, &out->warnings);
    AddWarnings(err, &out->warnings);

    std::vector<uint8_t> materialColours;
    for (const tinyobj::material_t& material : materials) {
        const DiffuseColour diffuse{material.diffuse[0], material.diffuse[1], material.diffuse[2]};
        materialColours.push_back(NearestPaletteEntry(palette, diffuse, ColourNamed(material.name)));
    }

    const int vertexTotal = static_cast<int>(attrib.vertices.size() / 3);
    std::vector<FaceRead> faces;
    int32_t faceNumber = 0;
    int32_t lines = 0;
    int32_t points = 0;
    for (const tinyobj::shape_t& shape : shapes) {
        const tinyobj::mesh_t& mesh = shape.mesh;
        lines += static_cast<int32_t>(shape.lines.num_line_vertices.size());
        points += static_cast<int32_t>(shape.points.indices.size());
        size_t next = 0;
        for (size_t f = 0; f < mesh.num_face_vertices.size(); ++f) {
            ++faceNumber;
            const size_t count = mesh.num_face_vertices[f];
            // Keeps the reads below inside mesh.indices, which holds the corners of all faces of
            // the shape in one row; next is where this face begins.
            if (count < 3 || next + count > mesh.indices.size()) {
                *error =
                    objPath + ": face " + std::to_string(faceNumber) + " has more corners than the reader can hold";
                return false;
            }
            FaceRead face;
            for (size_t k = 0; k < count; ++k) {
                const int v = mesh.indices[next + k].vertex_index;
                // Centre and place index the vertex array without a check of their own and rely on
                // this one.
                if (v < 0 || v >= vertexTotal) {
                    *error = objPath + ": face " + std::to_string(faceNumber) +
                             " names a vertex that does not exist (" + std::to_string(vertexTotal) +
                             " vertices in the file)";
                    return false;
                }
                face.corners.push_back(v);
            }
            next += count;
            const int material = f < mesh.material_ids.size() ? mesh.material_ids[f] : -1;
            if (settings.colour >= 0) {
                face.colour = static_cast<uint8_t>(settings.colour);
            } else if (material >= 0 && material < static_cast<int>(materialColours.size())) {
                face.colour = materialColours[static_cast<size_t>(material)];
            } else {
                face.colour = DEFAULT_IMPORT_COLOUR;
                ++out->uncoloured;
            }
            faces.push_back(std::move(face));
        }
        // If the loader keeps a corner count in eight bits, a face of 260 corners reads as 4 and
        // 256 indices are left over, which shows here.
        if (next != mesh.indices.size()) {
            *error = objPath + ": a face has more corners than the reader can hold (255)";
            return false;
        }
    }
    if (lines > 0) out->warnings.push_back(std::to_string(lines) + " line elements skipped");
    if (points > 0) out->warnings.push_back(std::to_string(points) + " point elements skipped");
    if (faces.empty()) {
        *error = objPath + ": no faces of three or more corners to import";
        return false;
    }

    double centre[3] = {0.0, 0.0, 0.0};
    if (settings.centre) {
        for (int axis = 0; axis < 3; ++axis) centre[axis] = Centre(faces, attrib.vertices, axis);
    }
    // The one rounding to float32 happens here; with no option the value passes unchanged.
    auto place = [&](int v, int axis, float* result) {
        double value = attrib.vertices[static_cast<size_t>(3 * v + axis)];
        // Centring comes before scaling because the centre is in file units: 12 with centre 10 and
        // scale 2 gives 4. The flip then mirrors about that centre.
        if (settings.centre) value -= centre[axis];
        value *= settings.scale;
        if (axis == 1 && settings.flipY) value = -value;
        *result = static_cast<float>(value);
        return std::isfinite(*result);
    };
    // picks are positions in face.corners, not vertex numbers. A polygon is added only once all
    // its corners are placed, and the slots it does not use stay zero.
    auto addPolygon = [&](const FaceRead& face, const int* picks, int count) {
        ImportedPolygon polygon;
        polygon.count = static_cast<uint8_t>(count);
        polygon.colour = face.colour;
        for (int k = 0; k < count; ++k) {
            const int v = face.corners[static_cast<size_t>(picks[k])];
            if (!place(v, 0, &polygon.x[k]) || !place(v, 1, &polygon.y[k]) || !place(v, 2, &polygon.z[k])) {
                *error = objPath + ": vertex " + std::to_string(v + 1) + " lies beyond the float range after scaling";
                return false;
            }
        }
        out->polygons.push_back(polygon);
        return true;
    };

    for (const FaceRead& face : faces) {
        const int count = static_cast<int>(face.corners.size());
        if (count <= 4) {
            const int picks[4] = {0, 1, 2, 3};
            if (!addPolygon(face, picks, count)) return false;
            ++(count == 3 ? out->triangles : out->quadrilaterals);
            continue;
        }
        ++out->largerFaces;
        // Five corners give 0 1 2, 0 2 3 and 0 3 4; n corners give n - 2 triangles.
        for (int k = 1; k + 1 < count; ++k) {
            const int picks[3] = {0, k, k + 1};
            if (!addPolygon(face, picks, 3)) return false;
            ++out->splitTriangles;
        }
    }
    return true;
}

bool StoreImportedModel(const ObjImport& imported) {
    const size_t count = imported.polygons.size();
    if (count > static_cast<size_t>(MAX_POLYGONS)) return false;
    ClearModel();
    for (size_t i = 0; i < count; ++i) {
        const ImportedPolygon& polygon = imported.polygons[i];
        for (int k = 0; k < polygon.count; ++k) {
            // With four slots a polygon, corner 1 of polygon 2 goes to slot 9. The last slot of a
            // triangle is not written, which is why the arrays are cleared before.
            const size_t slot = SLOTS_PER_POLYGON * i + static_cast<size_t>(k);
            coordX[slot] = polygon.x[k];
            coordY[slot] = polygon.y[k];
            coordZ[slot] = polygon.z[k];
        }
        vertexCount[i] = polygon.count;
        colour[i] = polygon.colour;
    }
    // The cast relies on MAX_POLYGONS fitting in an int16_t.
    polygonCount = static_cast<int16_t>(count);
    return true;
}
