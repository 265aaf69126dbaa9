/*
 * Loads a glTF or GLB file with tinygltf and flattens its scene into one SourceMesh. ReadGltfBytes
 * parses the bytes and hands the model to a Reader, which walks the nodes from the scene's roots,
 * carries the transform down and adds each primitive's placed vertices and coloured faces to one
 * mesh. zmdtool's polygon records bring back quads and the model's order, but only when they hold
 * for the whole mesh; otherwise a second Reader reads plain triangles. Accessors are checked
 * against their buffers before elements are read through them.
 */
#include "zmdtool/formats/gltf_import.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "zmdtool/formats/colour_names.h"
#include "zmdtool/formats/host_files.h"
#include "zmdtool/formats/path_names.h"
#include "zmdtool/formats/texture_image.h"
#include "zmdtool/mesh/palette_match.h"

namespace zmdtool {

namespace {

// tinygltf's files, through the rules of every input file. A name is taken as it
// stands (nothing is expanded); nothing is ever written.
bool AnyFileExists(const std::string&, void*) { return true; }
std::string KeepPath(const std::string& path, void*) { return path; }
// Serves the external files a glTF names. AnyFileExists says yes to every name, so a missing file
// fails here, with ReadInputFile's own message.
bool ReadThroughHost(std::vector<unsigned char>* out, std::string* err, const std::string& path, void*) {
    std::string bytes;
    std::string error;
    if (!ReadInputFile(path, bytes, error)) {
        *err = error;
        return false;
    }
    out->assign(bytes.begin(), bytes.end());
    return true;
}
bool WriteNothing(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    *err = "zmdtool's glTF reader writes no file";
    return false;
}

// An image's bytes are kept as they are, and decoded only when a face samples it.
// The bytes of an image in a buffer view are not touched here: tinygltf hands them
// over without checking that the view lies within its buffer, so they are taken
// from the buffer later, once that is checked (ImageBytes).
bool KeepImageBytes(tinygltf::Image* image, const int, std::string*, std::string*, int, int, const unsigned char* bytes,
                    int size, void*) {
    // Only an image with bytes of its own is stored here; as_is marks them as still encoded.
    // Returning true in every case keeps a bad image from failing the whole load.
    if (image->bufferView < 0 && size > 0) image->image.assign(bytes, bytes + size);
    image->width = 0;
    image->height = 0;
    image->as_is = true;
    return true;
}

size_t ComponentSize(int type) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
        default: return 0;
    }
}

// The elements of one accessor, checked to lie within its view and buffer.
struct Column {
    // Points into the model's buffer, so a Column must not outlive the model. It stays null for an
    // accessor of no elements, where Get and Float must not be called.
    const unsigned char* data = nullptr;
    size_t stride = 0;
    size_t count = 0;
    int componentType = 0;
    int components = 0;
    bool normalized = false;

    // Gives component c of element i as a double. Neither index is checked, so callers compare
    // with count and components first.
    double Get(size_t i, int c) const {
        const unsigned char* p = data + i * stride + static_cast<size_t>(c) * ComponentSize(componentType);
        switch (componentType) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                // Copied with memcpy, since the file's offsets need not be aligned for the type.
                float f;
                std::memcpy(&f, p, 4);
                return f;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? p[0] / 255.0 : p[0];
            case TINYGLTF_COMPONENT_TYPE_BYTE: {
                const auto v = static_cast<int8_t>(p[0]);
                // -128 / 127 is about -1.008, below the range of a normalized value, so it is
                // raised to -1.
                return normalized ? std::max(v / 127.0, -1.0) : v;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                uint16_t v;
                std::memcpy(&v, p, 2);
                return normalized ? v / 65535.0 : v;
            }
            case TINYGLTF_COMPONENT_TYPE_SHORT: {
                int16_t v;
                std::memcpy(&v, p, 2);
                return normalized ? std::max(v / 32767.0, -1.0) : v;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                uint32_t v;
                std::memcpy(&v, p, 4);
                return v;
            }
            default: return 0.0;
        }
    }
    // Reads the bytes as a float whatever componentType says; ReadPrimitive checks the type of the
    // positions before it calls this.
    float Float(size_t i, int c) const {
        float f;
        std::memcpy(&f, data + i * stride + static_cast<size_t>(c) * 4, 4);
        return f;
    }
    uint32_t Index(size_t i) const { return static_cast<uint32_t>(Get(i, 0)); }
};

// Resolves accessor, view and buffer in turn; on false, reason names the part that failed and
// column is not to be used. An accessor with no elements succeeds without a view, so callers must
// look at count before they read.
bool ViewAccessor(const tinygltf::Model& model, int index, Column& column, std::string& reason) {
    const std::string name = "accessor " + std::to_string(index);
    if (index < 0 || static_cast<size_t>(index) >= model.accessors.size()) {
        reason = name + " does not exist";
        return false;
    }
    const tinygltf::Accessor& a = model.accessors[static_cast<size_t>(index)];
    if (a.sparse.isSparse) {
        reason = name + " is sparse, which this tool does not read";
        return false;
    }
    const int components = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
    const size_t size = ComponentSize(a.componentType);
    if (components < 1 || components > 4 || size == 0) {
        reason = name + " has a type this tool does not read";
        return false;
    }
    column = Column{};
    column.componentType = a.componentType;
    column.components = components;
    column.normalized = a.normalized;
    column.count = a.count;
    if (a.count == 0) return true;
    if (a.bufferView < 0 || static_cast<size_t>(a.bufferView) >= model.bufferViews.size()) {
        reason = name + " has no buffer view";
        return false;
    }
    const tinygltf::BufferView& view = model.bufferViews[static_cast<size_t>(a.bufferView)];
    if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= model.buffers.size()) {
        reason = "buffer view " + std::to_string(a.bufferView) + " has no buffer";
        return false;
    }
    const std::vector<unsigned char>& buffer = model.buffers[static_cast<size_t>(view.buffer)].data;
    const size_t element = static_cast<size_t>(components) * size;
    // A byteStride of 0 means tightly packed: three floats then lie 12 bytes apart.
    const size_t stride = view.byteStride == 0 ? element : view.byteStride;
    if (stride < element) {
        reason = "buffer view " + std::to_string(a.bufferView) + " has a stride shorter than the elements of " + name;
        return false;
    }
    // Subtracting instead of adding the two keeps a huge offset from wrapping round to a small
    // sum.
    if (view.byteOffset > buffer.size() || view.byteLength > buffer.size() - view.byteOffset) {
        reason = "buffer view " + std::to_string(a.bufferView) + " reaches past its buffer";
        return false;
    }
    // The last element needs only its own bytes, not a full stride. With 40 bytes left, elements
    // of 12 and a stride of 12, (40 - 12) / 12 = 2, so at most 3 elements fit. The tests must stay
    // in this order, as each keeps the next subtraction from going below zero.
    if (a.byteOffset > view.byteLength || view.byteLength - a.byteOffset < element ||
        (a.count - 1) > (view.byteLength - a.byteOffset - element) / stride) {
        reason = name + " reaches past its buffer view";
        return false;
    }
    column.data = buffer.data() + view.byteOffset + a.byteOffset;
    column.stride = stride;
    return true;
}

// A 4 x 4 transform, column-major as glTF writes it.
using Matrix = std::array<double, 16>;

Matrix Identity() {
    Matrix m{};
    m[0] = m[5] = m[10] = m[15] = 1.0;
    return m;
}

// The product applies b first and then a, so a child's world transform is Multiply(parent, local).
Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
            m[column * 4 + row] = sum;
        }
    }
    return m;
}

// The node's own transform; false when it has none (the identity, kept exact).
bool NodeTransform(const tinygltf::Node& node, Matrix& m) {
    // A matrix wins over separate translation, rotation and scale.
    if (node.matrix.size() == 16) {
        std::copy(node.matrix.begin(), node.matrix.end(), m.begin());
        return true;
    }
    if (node.translation.size() != 3 && node.rotation.size() != 4 && node.scale.size() != 3) return false;
    const double t[3] = {node.translation.size() == 3 ? node.translation[0] : 0.0,
                         node.translation.size() == 3 ? node.translation[1] : 0.0,
                         node.translation.size() == 3 ? node.translation[2] : 0.0};
    double q[4] = {0.0, 0.0, 0.0, 1.0};
    if (node.rotation.size() == 4) std::copy(node.rotation.begin(), node.rotation.end(), q);
    const double s[3] = {node.scale.size() == 3 ? node.scale[0] : 1.0, node.scale.size() == 3 ? node.scale[1] : 1.0,
                         node.scale.size() == 3 ? node.scale[2] : 1.0};
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    // The rotation's columns, from a quaternion taken to be of unit length. A quarter turn about
    // Z, (0, 0, 0.7071, 0.7071), gives the first column (0, 1, 0), so X turns into Y.
    const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
                         2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
                         2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
    m = Identity();
    for (int column = 0; column < 3; ++column) {
        // Scaling whole columns applies the scale before the rotation; the translation comes last,
        // as glTF orders them.
        for (int row = 0; row < 3; ++row) m[column * 4 + row] = r[column * 3 + row] * s[column];
    }
    for (int row = 0; row < 3; ++row) m[12 + row] = t[row];
    return true;
}

// Determinant of the upper-left 3 x 3 part. A negative one means that the transform mirrors: a
// scale of (-1, 1, 1) gives -1.
double Determinant3(const Matrix& m) {
    return m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
           m[8] * (m[1] * m[6] - m[5] * m[2]);
}

// The polygon record of zmdtool's own files on one primitive: corner counts and
// places in the model's list. Empty when the primitive has none that fits.
struct PolygonRecord {
    std::vector<int> corners;
    std::vector<int64_t> order;
};

// Takes the record as a whole or not at all: one bad entry gives false, and record is then not to
// be used. Whether it fits the geometry is left to ReadPrimitive.
bool ReadRecord(const tinygltf::Primitive& primitive, PolygonRecord& record) {
    record = PolygonRecord{};
    if (!primitive.extras.IsObject() || !primitive.extras.Has("zmdtool")) return false;
    const tinygltf::Value& z = primitive.extras.Get("zmdtool");
    if (!z.IsObject() || !z.Has("corners") || !z.Has("order")) return false;
    const tinygltf::Value& corners = z.Get("corners");
    const tinygltf::Value& order = z.Get("order");
    if (!corners.IsArray() || !order.IsArray() || corners.ArrayLen() != order.ArrayLen()) return false;
    for (size_t i = 0; i < corners.ArrayLen(); ++i) {
        const tinygltf::Value& c = corners.Get(static_cast<int>(i));
        const tinygltf::Value& o = order.Get(static_cast<int>(i));
        if (!c.IsInt() || !o.IsInt() || (c.GetNumberAsInt() != 3 && c.GetNumberAsInt() != 4) ||
            o.GetNumberAsInt() < 0) {
            return false;
        }
        record.corners.push_back(c.GetNumberAsInt());
        record.order.push_back(o.GetNumberAsInt());
    }
    return true;
}

// Collects the mesh of one glTF scene. Read drives Walk, Walk calls ReadPrimitive for the
// primitives of each node, and these add to mesh_, order_ and the counters, which are not reset; a
// Reader is therefore good for one Read. It keeps a reference to the model, which must outlive it.
class Reader {
public:
    Reader(const tinygltf::Model& model, const std::string& path, bool useRecords)
        : model_(model), path_(path), useRecords_(useRecords) {}

    bool Read(SourceMesh& mesh, std::string& reason);
    // Every primitive carried a record that matched it, and every place is one.
    bool AllRecorded() const { return recorded_ > 0 && unrecorded_ == 0; }
    // Some primitive carried a record, whether it matched or not.
    bool AnyRecord() const { return carried_ > 0; }

private:
    bool Walk(int node, const Matrix& parent, bool transformed, int depth, std::string& reason);
    bool ReadPrimitive(const tinygltf::Primitive& primitive, const Matrix& world, bool transformed, int meshIndex,
                       std::string& reason);
    const Texture* BaseColourTexture(const tinygltf::Material& material, int& texCoord);
    SourceColour MaterialColour(int material) const;

    const tinygltf::Model& model_;
    const std::string path_;
    const bool useRecords_;
    SourceMesh mesh_;
    // Runs parallel to the faces of mesh_, with -1 for a face read without a record.
    std::vector<int64_t> order_;  // the place of each face, from the records
    std::vector<char> seen_;
    std::map<int, std::unique_ptr<Texture>> textures_;  // null for one that could not be decoded
    int64_t points_ = 0;
    int64_t lines_ = 0;
    int recorded_ = 0;
    int unrecorded_ = 0;
    int carried_ = 0;
};

// An index that names no material returns a default SourceColour. Otherwise preferred holds the
// colour byte when the name is one of MaterialName's, such as 32 for "colour_032", and -1 when it
// is not.
SourceColour Reader::MaterialColour(int index) const {
    SourceColour c;
    if (index < 0 || static_cast<size_t>(index) >= model_.materials.size()) return c;
    const tinygltf::Material& material = model_.materials[static_cast<size_t>(index)];
    const std::vector<double>& factor = material.pbrMetallicRoughness.baseColorFactor;
    // glTF keeps linear light.
    c.red = factor.size() >= 3 ? LinearToDisplay(factor[0]) : 1.0;
    c.green = factor.size() >= 3 ? LinearToDisplay(factor[1]) : 1.0;
    c.blue = factor.size() >= 3 ? LinearToDisplay(factor[2]) : 1.0;
    c.preferred = ColourNamed(material.name);
    c.known = true;
    return c;
}

// The encoded bytes of an image: those of its file, or those of its buffer view
// when the view lies within its buffer; empty otherwise.
std::vector<unsigned char> ImageBytes(const tinygltf::Model& model, const tinygltf::Image& image) {
    if (image.bufferView < 0) return image.image;
    if (static_cast<size_t>(image.bufferView) >= model.bufferViews.size()) return {};
    const tinygltf::BufferView& view = model.bufferViews[static_cast<size_t>(image.bufferView)];
    if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= model.buffers.size()) return {};
    const std::vector<unsigned char>& buffer = model.buffers[static_cast<size_t>(view.buffer)].data;
    if (view.byteOffset > buffer.size() || view.byteLength > buffer.size() - view.byteOffset) return {};
    return std::vector<unsigned char>(buffer.begin() + static_cast<std::ptrdiff_t>(view.byteOffset),
                                      buffer.begin() + static_cast<std::ptrdiff_t>(view.byteOffset + view.byteLength));
}

// Follows the texture to its image and decodes each image at most once. A failed one is cached as
// null, so its warning appears once however many materials use it. texCoord is set even when null
// is returned. The pointer belongs to textures_ and lives as long as the Reader.
const Texture* Reader::BaseColourTexture(const tinygltf::Material& material, int& texCoord) {
    const tinygltf::TextureInfo& info = material.pbrMetallicRoughness.baseColorTexture;
    texCoord = info.texCoord;
    if (info.index < 0 || static_cast<size_t>(info.index) >= model_.textures.size()) return nullptr;
    const int source = model_.textures[static_cast<size_t>(info.index)].source;
    if (source < 0 || static_cast<size_t>(source) >= model_.images.size()) return nullptr;
    auto found = textures_.find(source);
    if (found != textures_.end()) return found->second.get();
    const tinygltf::Image& image = model_.images[static_cast<size_t>(source)];
    auto texture = std::make_unique<Texture>();
    std::string error = "no image data";
    const std::vector<unsigned char> bytes = ImageBytes(model_, image);
    if (bytes.empty() || !DecodeTexture(bytes.data(), bytes.size(), *texture, error)) {
        mesh_.warnings.push_back("image " + std::to_string(source) + (image.uri.empty() ? "" : " (" + image.uri + ")") +
                                 " not used (" + error + "); its faces take the material's colour");
        texture.reset();
    }
    return textures_.emplace(source, std::move(texture)).first->second.get();
}

// Adds one primitive to mesh_: vertices first, then faces, then their colours. True with nothing
// added is normal for points, lines and a primitive without positions; false ends the whole
// reading. reason must be empty on entry, because the record check below tells a real error by it.
bool Reader::ReadPrimitive(const tinygltf::Primitive& primitive, const Matrix& world, bool transformed, int meshIndex,
                           std::string& reason) {
    const std::string where = " of mesh " + std::to_string(meshIndex + 1);
    const int mode = primitive.mode < 0 ? TINYGLTF_MODE_TRIANGLES : primitive.mode;
    const auto position = primitive.attributes.find("POSITION");
    if (position == primitive.attributes.end()) return true;  // nothing to place
    Column positions;
    if (!ViewAccessor(model_, position->second, positions, reason)) return false;
    if (positions.count > 0 &&
        (positions.components != 3 || positions.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT)) {
        reason = "the positions" + where + " are not three floats";
        return false;
    }
    Column indices;
    const bool indexed = primitive.indices >= 0;
    if (indexed) {
        if (!ViewAccessor(model_, primitive.indices, indices, reason)) return false;
        if (indices.count > 0 && (indices.components != 1 || indices.normalized ||
                                  (indices.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
                                   indices.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
                                   indices.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT))) {
            reason = "the indices" + where + " are not unsigned whole numbers";
            return false;
        }
    }
    const size_t used = indexed ? indices.count : positions.count;
    if (mode == TINYGLTF_MODE_POINTS) {
        points_ += static_cast<int64_t>(used);
        return true;
    }
    if (mode == TINYGLTF_MODE_LINE || mode == TINYGLTF_MODE_LINE_LOOP || mode == TINYGLTF_MODE_LINE_STRIP) {
        lines_ += static_cast<int64_t>(used);
        return true;
    }
    if (mode != TINYGLTF_MODE_TRIANGLES && mode != TINYGLTF_MODE_TRIANGLE_STRIP && mode != TINYGLTF_MODE_TRIANGLE_FAN) {
        reason = "a primitive" + where + " has mode " + std::to_string(mode) + ", which glTF does not define";
        return false;
    }

    // The vertices, placed by the node's transform.
    if (mesh_.VertexCount() + positions.count > UINT32_MAX) {
        reason = "more vertices than this tool holds";
        return false;
    }
    // Local vertex numbers become mesh numbers by adding this. A mesh named by two nodes is added
    // once per node, each copy with its own first.
    const uint32_t first = static_cast<uint32_t>(mesh_.VertexCount());
    for (size_t v = 0; v < positions.count; ++v) {
        double p[3] = {positions.Float(v, 0), positions.Float(v, 1), positions.Float(v, 2)};
        // Without a transform the floats pass through unchanged; even the identity would turn -0.0
        // into 0.0.
        if (transformed) {
            double q[3];
            for (int row = 0; row < 3; ++row) {
                q[row] = world[row] * p[0] + world[4 + row] * p[1] + world[8 + row] * p[2] + world[12 + row];
            }
            std::copy(q, q + 3, p);
        }
        // Tested after the transform, so a result that overflows is caught as well as a bad value
        // in the file.
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
            reason = "vertex " + std::to_string(v + 1) + where + " is not a finite point";
            return false;
        }
        mesh_.AddVertex(p[0], p[1], p[2]);
    }
    // Maps entry i of the corner list to a local vertex number; i must be below used. It keeps the
    // numbers in faceCorners below positions.count, which the later reads of vertex colours and
    // texture coordinates rely on.
    auto vertexAt = [&](size_t i, uint32_t& v) {
        v = indexed ? indices.Index(i) : static_cast<uint32_t>(i);
        if (v >= positions.count) {
            reason = "a face" + where + " names a vertex that does not exist";
            return false;
        }
        return true;
    };

    // The faces: the record's polygons, or the triangles as glTF lists them.
    std::vector<uint32_t> faceCorners;  // local vertex numbers
    // Face f has the corners from faceStart[f] up to faceStart[f + 1], hence the leading 0.
    std::vector<uint32_t> faceStart{0};
    PolygonRecord record;
    // Counted before the record is examined, so that one that does not fit still leads
    // ReadGltfBytes to the triangle reading.
    carried_ += primitive.extras.IsObject() && primitive.extras.Has("zmdtool");
    bool recorded = useRecords_ && mode == TINYGLTF_MODE_TRIANGLES && ReadRecord(primitive, record);
    if (recorded) {
        // Replays what BuildGlbExport writes: polygons share no vertices, and each starts where
        // the last ended. Corner counts 4 and 3 must match the indices 0 1 2 0 2 3, 4 5 6, with 9
        // indices and 7 vertices in all.
        size_t corner = 0, index = 0;
        for (size_t p = 0; recorded && p < record.corners.size(); ++p) {
            const uint32_t f = static_cast<uint32_t>(corner);
            const uint32_t expected[6] = {f, f + 1, f + 2, f, f + 2, f + 3};
            const size_t count = record.corners[p] == 4 ? 6 : 3;
            for (size_t k = 0; recorded && k < count; ++k, ++index) {
                uint32_t v = 0;
                recorded = index < used && vertexAt(index, v) && v == expected[k];
            }
            corner += static_cast<size_t>(record.corners[p]);
            for (uint32_t k = f; k < corner; ++k) faceCorners.push_back(k);
            faceStart.push_back(static_cast<uint32_t>(faceCorners.size()));
        }
        recorded = recorded && index == used && corner == positions.count;
        // A reason here comes from vertexAt, for an index past the vertices, which is an error in
        // itself. Any other mismatch just drops the record.
        if (!reason.empty()) return false;
        if (!recorded) {
            // Polygons accepted before the mismatch must go, or the triangles would be added after
            // them.
            faceCorners.clear();
            faceStart.assign(1, 0);
        }
    }
    if (!recorded) {
        // Corners that fill no triangle are dropped: a list of 8 gives 2 triangles, while a strip
        // or fan of 5 gives 3.
        const size_t triangles = mode == TINYGLTF_MODE_TRIANGLES ? used / 3 : (used >= 3 ? used - 2 : 0);
        for (size_t t = 0; t < triangles; ++t) {
            size_t at[3] = {3 * t, 3 * t + 1, 3 * t + 2};
            if (mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
                // Every second triangle of a strip swaps its last two corners to keep the winding:
                // t = 0 gives 0 1 2, t = 1 gives 1 3 2.
                at[0] = t, at[1] = t + 1 + t % 2, at[2] = t + 2 - t % 2;
            } else if (mode == TINYGLTF_MODE_TRIANGLE_FAN) {
                at[0] = t + 1, at[1] = t + 2, at[2] = 0;
            }
            for (const size_t i : at) {
                uint32_t v = 0;
                if (!vertexAt(i, v)) return false;
                faceCorners.push_back(v);
            }
            faceStart.push_back(static_cast<uint32_t>(faceCorners.size()));
        }
    }
    ++(recorded ? recorded_ : unrecorded_);

    // The colours.
    const SourceColour materialColour = MaterialColour(primitive.material);
    Column vertexColours;
    bool haveVertexColours = false;
    const auto colourAttribute = primitive.attributes.find("COLOR_0");
    if (colourAttribute != primitive.attributes.end()) {
        if (!ViewAccessor(model_, colourAttribute->second, vertexColours, reason)) return false;
        // Faces use one vertex number for both columns, so the counts must agree; otherwise the
        // primitive falls back to its texture or material. A fourth component is not read.
        haveVertexColours = vertexColours.count == positions.count && vertexColours.components >= 3;
    }
    const Texture* texture = nullptr;
    Column uv;
    if (!haveVertexColours && primitive.material >= 0 &&
        static_cast<size_t>(primitive.material) < model_.materials.size()) {
        int texCoord = 0;
        texture = BaseColourTexture(model_.materials[static_cast<size_t>(primitive.material)], texCoord);
        const auto uvAttribute = primitive.attributes.find("TEXCOORD_" + std::to_string(texCoord));
        if (texture != nullptr && uvAttribute != primitive.attributes.end()) {
            if (!ViewAccessor(model_, uvAttribute->second, uv, reason)) return false;
        }
        // This also drops the texture when the attribute is missing, as uv then still has its
        // initial zero components.
        if (uv.count != positions.count || uv.components != 2) texture = nullptr;
    }
    // A mirroring transform turns faces inside out, so their corners are stored in reverse: 0 1 2
    // becomes 2 1 0.
    const bool mirrored = transformed && Determinant3(world) < 0.0;
    for (size_t f = 0; f + 1 < faceStart.size(); ++f) {
        const uint32_t* corners = faceCorners.data() + faceStart[f];
        const uint32_t n = faceStart[f + 1] - faceStart[f];
        for (uint32_t k = 0; k < n; ++k) mesh_.corners.push_back(first + corners[mirrored ? n - 1 - k : k]);
        SourceColour colour = materialColour;
        if (haveVertexColours) {
            // The corners are averaged in linear light and only the mean is converted for display.
            // The material's name does not describe this colour, so preferred is cleared.
            double sum[3] = {0.0, 0.0, 0.0};
            for (uint32_t k = 0; k < n; ++k) {
                for (int c = 0; c < 3; ++c) sum[c] += vertexColours.Get(corners[k], c);
            }
            colour.red = LinearToDisplay(sum[0] / n);
            colour.green = LinearToDisplay(sum[1] / n);
            colour.blue = LinearToDisplay(sum[2] / n);
            colour.preferred = -1;
            colour.known = true;
        } else if (texture != nullptr) {
            double sum[3] = {0.0, 0.0, 0.0};
            int samples = 0;
            // Splits the face into triangles from corner 0: a quad samples (0, 1, 2) and (0, 2, 3)
            // into the same sums.
            for (uint32_t k = 1; k + 1 < n; ++k) {
                const uint32_t v[3] = {corners[0], corners[k], corners[k + 1]};
                double triangle[3][2];
                for (int i = 0; i < 3; ++i) triangle[i][0] = uv.Get(v[i], 0), triangle[i][1] = uv.Get(v[i], 1);
                SampleTriangle(*texture, triangle, true, sum, samples);
            }
            // Without a sample the face keeps the material's colour. Otherwise the mean is
            // multiplied by that colour, turned back to linear because MaterialColour gives
            // display values.
            if (samples > 0) {
                const double tint[3] = {DisplayToLinear(materialColour.red), DisplayToLinear(materialColour.green),
                                        DisplayToLinear(materialColour.blue)};
                colour.red = LinearToDisplay(sum[0] / samples * tint[0]);
                colour.green = LinearToDisplay(sum[1] / samples * tint[1]);
                colour.blue = LinearToDisplay(sum[2] / samples * tint[2]);
            }
        }
        mesh_.EndFace(colour);
        // Pushed along with every EndFace, so that order_[f] belongs to face f.
        order_.push_back(recorded ? record.order[f] : -1);
    }
    return true;
}

// Visits the node, then its children, depth first. world and transformed are local to each call,
// so a node's transform reaches its descendants but not its siblings.
bool Reader::Walk(int node, const Matrix& parent, bool transformed, int depth, std::string& reason) {
    if (node < 0 || static_cast<size_t>(node) >= model_.nodes.size()) {
        reason = "node " + std::to_string(node) + " does not exist";
        return false;
    }
    // Catches cycles as well as nodes with two parents; glTF's nodes must form trees.
    if (seen_[static_cast<size_t>(node)]) {
        reason = "node " + std::to_string(node) + " is reached twice";
        return false;
    }
    if (depth > MAX_GLTF_DEPTH) {
        reason = "the nodes are nested deeper than " + std::to_string(MAX_GLTF_DEPTH);
        return false;
    }
    seen_[static_cast<size_t>(node)] = 1;
    const tinygltf::Node& n = model_.nodes[static_cast<size_t>(node)];
    Matrix local;
    Matrix world = parent;
    if (NodeTransform(n, local)) {
        // The first transform on a path is taken as it stands, with no product to round it.
        world = transformed ? Multiply(parent, local) : local;
        transformed = true;
    }
    if (n.mesh >= 0) {
        if (static_cast<size_t>(n.mesh) >= model_.meshes.size()) {
            reason = "node " + std::to_string(node) + " names a mesh that does not exist";
            return false;
        }
        for (const tinygltf::Primitive& primitive : model_.meshes[static_cast<size_t>(n.mesh)].primitives) {
            if (!ReadPrimitive(primitive, world, transformed, n.mesh, reason)) return false;
        }
    }
    for (const int child : n.children) {
        if (!Walk(child, world, transformed, depth + 1, reason)) return false;
    }
    return true;
}

// Writes to mesh only after every root has been walked, so a failure leaves it alone. The faces
// come in the model's order when AllRecorded still holds at the end, and in the order of the walk
// otherwise.
bool Reader::Read(SourceMesh& mesh, std::string& reason) {
    seen_.assign(model_.nodes.size(), 0);
    std::vector<int> roots;
    // The default scene if it is valid, else the first one. A file without scenes starts from
    // every node that is nobody's child.
    const int scene = model_.defaultScene >= 0 && static_cast<size_t>(model_.defaultScene) < model_.scenes.size()
                          ? model_.defaultScene
                          : (model_.scenes.empty() ? -1 : 0);
    if (scene >= 0) {
        roots = model_.scenes[static_cast<size_t>(scene)].nodes;
    } else {
        std::vector<char> child(model_.nodes.size(), 0);
        for (const tinygltf::Node& n : model_.nodes) {
            for (const int c : n.children) {
                if (c >= 0 && static_cast<size_t>(c) < child.size()) child[static_cast<size_t>(c)] = 1;
            }
        }
        for (size_t i = 0; i < child.size(); ++i) {
            if (!child[i]) roots.push_back(static_cast<int>(i));
        }
    }
    for (const int root : roots) {
        if (!Walk(root, Identity(), false, 0, reason)) return false;
    }
    if (lines_ > 0) mesh_.warnings.push_back(std::to_string(lines_) + " line vertices skipped");
    if (points_ > 0) mesh_.warnings.push_back(std::to_string(points_) + " point elements skipped");

    // The model's own order, when every face has a place and no two the same one.
    std::vector<size_t> faces(mesh_.FaceCount());
    for (size_t f = 0; f < faces.size(); ++f) faces[f] = f;
    if (AllRecorded()) {
        // The exporter groups polygons by colour, so places interleave: groups with places 0, 2
        // and 1 are put back as 0, 1, 2. Gaps left by polygons that were not exported do no harm,
        // since only the order counts.
        std::sort(faces.begin(), faces.end(), [&](size_t a, size_t b) { return order_[a] < order_[b]; });
        // After sorting, equal places lie side by side. Setting the counter makes AllRecorded
        // false for the test below and for ReadGltfBytes, which then reads triangles.
        for (size_t i = 1; i < faces.size(); ++i) {
            if (order_[faces[i]] == order_[faces[i - 1]]) {
                unrecorded_ = 1;  // not one model's list
                break;
            }
        }
    }
    if (!AllRecorded()) {
        mesh = std::move(mesh_);
        return true;
    }
    // Only the faces are reordered. The vertices move over as they are, so the corner numbers stay
    // valid.
    mesh = SourceMesh{};
    mesh.positions = std::move(mesh_.positions);
    mesh.warnings = std::move(mesh_.warnings);
    for (const size_t f : faces) {
        const uint32_t* c = mesh_.FaceCorners(f);
        mesh.corners.insert(mesh.corners.end(), c, c + mesh_.CornerCount(f));
        mesh.EndFace(mesh_.ColourOf(f));
    }
    return true;
}

}  // namespace

bool IsGltfPath(const std::string& path) {
    const std::string extension = LowerExtension(path);
    return extension == "gltf" || extension == "glb";
}

bool ReadGltfBytes(const std::string& bytes, const std::string& path, SourceMesh& mesh, std::string& reason) {
    mesh = SourceMesh{};
    // The length is handed to tinygltf as an unsigned int, and the cast below must not cut it
    // short.
    if (bytes.size() > UINT32_MAX) {
        reason = path + ": larger than a glTF file can be";
        return false;
    }
    tinygltf::TinyGLTF loader;
    tinygltf::FsCallbacks files = {AnyFileExists, KeepPath, ReadThroughHost, WriteNothing, nullptr};
    loader.SetFsCallbacks(files);
    // Has to be set before loading, or tinygltf would use its own image handling.
    loader.SetImageLoader(KeepImageBytes, nullptr);
    tinygltf::Model model;
    std::string error, warning;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned length = static_cast<unsigned>(bytes.size());
    // The first four bytes decide, not the extension, so a GLB file named .gltf still loads.
    const bool binary = bytes.size() >= 4 && bytes.compare(0, 4, "glTF") == 0;
    const bool loaded =
        binary ? loader.LoadBinaryFromMemory(&model, &error, &warning, data, length, FolderOf(path))
               : loader.LoadASCIIFromString(&model, &error, &warning, bytes.data(), length, FolderOf(path));
    if (!loaded) {
        while (!error.empty() && (error.back() == '\n' || error.back() == ' ' || error.back() == '.')) error.pop_back();
        reason = path + ": " + (error.empty() ? std::string("not a glTF file this tool reads") : error);
        return false;
    }
    std::string why;
    Reader reader(model, path, true);
    if (!reader.Read(mesh, why)) {
        reason = path + ": " + why;
        return false;
    }
    // Every face came from a record, so triangles and quads are the model's own and trianglesOnly
    // is not set.
    if (reader.AllRecorded()) return true;
    if (reader.AnyRecord()) {
        // Some records but not one whole model: every face as the triangles it is.
        Reader triangles(model, path, false);
        // Starts over with a fresh Reader, whose result replaces the first mesh, so warnings are
        // not doubled.
        if (!triangles.Read(mesh, why)) {
            reason = path + ": " + why;
            return false;
        }
        mesh.warnings.push_back("its polygon records do not describe the whole mesh; read as triangles");
    }
    mesh.trianglesOnly = true;
    return true;
}

bool ReadGltfFile(const std::string& path, SourceMesh& mesh, std::string& reason) {
    std::string bytes;
    std::string error;
    if (!ReadInputFile(path, bytes, error)) {
        reason = error;
        return false;
    }
    return ReadGltfBytes(bytes, path, mesh, reason);
}

}  // namespace zmdtool
