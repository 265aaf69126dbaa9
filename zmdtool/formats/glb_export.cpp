/*
 * Turns the model's global polygon arrays into one GLB byte string through tinygltf. A first pass
 * marks the colours that drawable polygons use and reports the other polygons; then each used
 * colour gets its own vertex columns, indices, polygon record and material. All columns go into a
 * single buffer, each behind its own view and accessor. The places in the records let a reader
 * undo the grouping by colour, so they must be filled in step with the triangles.
 */
#include "zmdtool/formats/glb_export.h"

#include <tiny_gltf.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "model/model.h"
#include "zmdtool/formats/colour_names.h"
#include "zmdtool/formats/obj_export.h"
#include "zmdtool/mesh/palette_match.h"

namespace zmdtool {

namespace {

// Both passes of BuildGlbExport ask this, so they agree on which polygons to write. The count is
// tested first because it bounds the slots that the loop reads.
bool Drawable(int polygon) {
    const int count = vertexCount[polygon];
    if (count != 3 && count != 4) return false;
    for (int k = 0; k < count; ++k) {
        const int slot = SLOTS_PER_POLYGON * polygon + k;
        if (!std::isfinite(coordX[slot]) || !std::isfinite(coordY[slot]) || !std::isfinite(coordZ[slot])) return false;
    }
    return true;
}

// The unit normal of a polygon by Newell's method, in float; (0, 1, 0) for one
// without area.
void PolygonNormal(int polygon, float normal[3]) {
    // Summed in double, as products of large float coordinates could overflow a float. The square
    // (0,0,0) (1,0,0) (1,1,0) (0,1,0) sums to (0, 0, 2), twice its area, and gives the normal (0,
    // 0, 1).
    double n[3] = {0.0, 0.0, 0.0};
    const int count = vertexCount[polygon];
    for (int k = 0; k < count; ++k) {
        const int a = SLOTS_PER_POLYGON * polygon + k;
        const int b = SLOTS_PER_POLYGON * polygon + (k + 1) % count;
        n[0] += (double(coordY[a]) - coordY[b]) * (double(coordZ[a]) + coordZ[b]);
        n[1] += (double(coordZ[a]) - coordZ[b]) * (double(coordX[a]) + coordX[b]);
        n[2] += (double(coordX[a]) - coordX[b]) * (double(coordY[a]) + coordY[b]);
    }
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Written as a negation so that a NaN length also takes the fallback. glTF wants unit normals,
    // so a zero vector would not do.
    if (!(length > 0.0) || !std::isfinite(length)) {
        normal[0] = 0.0f, normal[1] = 1.0f, normal[2] = 0.0f;
        return;
    }
    for (int a = 0; a < 3; ++a) normal[a] = static_cast<float>(n[a] / length);
}

void Append(std::vector<unsigned char>* buffer, const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    buffer->insert(buffer->end(), bytes, bytes + size);
}

// Describes bytes already appended to buffer 0 and returns the new view's index.
int AddView(tinygltf::Model& model, size_t offset, size_t length, int target) {
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = offset;
    view.byteLength = length;
    view.target = target;
    model.bufferViews.push_back(view);
    return static_cast<int>(model.bufferViews.size()) - 1;
}

}  // namespace

bool BuildGlbExport(const uint8_t* palette, const std::string& source, GlbExport& out, std::string& reason) {
    out = GlbExport{};
    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "zmdtool";
    // glTF requires every extension that a file uses to be listed here.
    model.extensionsUsed.push_back("KHR_materials_unlit");
    model.buffers.emplace_back();
    // This reference holds only while model.buffers does not grow, so the file keeps to one
    // buffer.
    std::vector<unsigned char>& buffer = model.buffers[0].data;
    tinygltf::Mesh mesh;
    mesh.name = source;

    std::vector<bool> used(256, false);
    for (int i = 0; i < polygonCount; ++i) {
        // Warnings come from this pass alone, so the later Drawable calls do not report a polygon
        // twice.
        if (!Drawable(i)) {
            out.warnings.push_back("polygon " + std::to_string(i) + " has " + std::to_string(vertexCount[i]) +
                                   (vertexCount[i] == 3 || vertexCount[i] == 4
                                        ? " corners and a coordinate that is not finite"
                                        : (vertexCount[i] == 1 ? " corner" : " corners")) +
                                   "; left out");
            continue;
        }
        used[colour[i]] = true;
    }
    for (int c = 0; c < 256; ++c) {
        if (!used[c]) continue;
        // The corners, normals and triangles of every polygon of colour c.
        std::vector<float> positions;
        std::vector<float> normals;
        std::vector<uint32_t> indices;
        // The record that keeps each polygon whole for zmdtool's reader: its corner
        // count and its place in the model's list.
        tinygltf::Value::Array cornerCounts;
        tinygltf::Value::Array places;
        // A colour marked as used has at least one drawable polygon, so these infinities are
        // replaced before they are written.
        float low[3] = {INFINITY, INFINITY, INFINITY};
        float high[3] = {-INFINITY, -INFINITY, -INFINITY};
        for (int i = 0; i < polygonCount; ++i) {
            if (colour[i] != c || !Drawable(i)) continue;
            float normal[3];
            PolygonNormal(i, normal);
            // The polygon's first vertex within this primitive: a quad followed by a triangle
            // gives the indices 0 1 2, 0 2 3, 4 5 6.
            const uint32_t first = static_cast<uint32_t>(positions.size() / 3);
            for (int k = 0; k < vertexCount[i]; ++k) {
                const int slot = SLOTS_PER_POLYGON * i + k;
                const float p[3] = {coordX[slot], coordY[slot], coordZ[slot]};
                for (int a = 0; a < 3; ++a) {
                    positions.push_back(p[a]);
                    normals.push_back(normal[a]);
                    low[a] = std::fmin(low[a], p[a]);
                    high[a] = std::fmax(high[a], p[a]);
                }
            }
            indices.insert(indices.end(), {first, first + 1, first + 2});
            if (vertexCount[i] == 4) indices.insert(indices.end(), {first, first + 2, first + 3});
            // One entry per polygon in each array, in the order of the triangles. The reader
            // rejects a record whose arrays differ in length or do not match the indices.
            cornerCounts.emplace_back(static_cast<int>(vertexCount[i]));
            places.emplace_back(i);
            ++out.polygons;
        }
        const size_t vertices = positions.size() / 3;
        tinygltf::Primitive primitive;
        primitive.mode = TINYGLTF_MODE_TRIANGLES;
        tinygltf::Value::Object record;
        record["corners"] = tinygltf::Value(std::move(cornerCounts));
        record["order"] = tinygltf::Value(std::move(places));
        tinygltf::Value::Object extras;
        extras["zmdtool"] = tinygltf::Value(std::move(record));
        primitive.extras = tinygltf::Value(std::move(extras));
        auto addAccessor = [&](const void* data, size_t bytes, int target, int componentType, int type, size_t count,
                               bool bounds) {
            // Taken before Append, so it is where this column starts. Every column is made of
            // 4-byte values, which keeps each offset a multiple of 4, as glTF's alignment needs; a
            // narrower type would call for padding.
            const size_t offset = buffer.size();
            Append(&buffer, data, bytes);
            tinygltf::Accessor accessor;
            accessor.bufferView = AddView(model, offset, bytes, target);
            accessor.byteOffset = 0;
            accessor.componentType = componentType;
            accessor.type = type;
            accessor.count = count;
            // glTF demands these bounds for POSITION.
            if (bounds) {
                accessor.minValues = {low[0], low[1], low[2]};
                accessor.maxValues = {high[0], high[1], high[2]};
            }
            model.accessors.push_back(accessor);
            return static_cast<int>(model.accessors.size()) - 1;
        };
        primitive.attributes["POSITION"] =
            addAccessor(positions.data(), positions.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER,
                        TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, vertices, true);
        primitive.attributes["NORMAL"] =
            addAccessor(normals.data(), normals.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER, TINYGLTF_COMPONENT_TYPE_FLOAT,
                        TINYGLTF_TYPE_VEC3, vertices, false);
        primitive.indices =
            addAccessor(indices.data(), indices.size() * 4, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER,
                        TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR, indices.size(), false);
        out.triangles += static_cast<int32_t>(indices.size() / 3);

        tinygltf::Material material;
        material.name = MaterialName(static_cast<uint8_t>(c));
        const DiffuseColour display = PaletteEntryColour(palette, static_cast<uint8_t>(c));
        material.pbrMetallicRoughness.baseColorFactor = {DisplayToLinear(display.red), DisplayToLinear(display.green),
                                                         DisplayToLinear(display.blue), 1.0};
        // For readers that ignore the unlit extension: a plain matte surface comes closest to it.
        material.pbrMetallicRoughness.metallicFactor = 0.0;
        material.pbrMetallicRoughness.roughnessFactor = 1.0;
        material.doubleSided = true;
        material.extensions["KHR_materials_unlit"] = tinygltf::Value(tinygltf::Value::Object());
        model.materials.push_back(material);
        primitive.material = static_cast<int>(model.materials.size()) - 1;
        mesh.primitives.push_back(primitive);
        ++out.materials;
    }
    // glTF allows no mesh without primitives, so a model with nothing to draw gets neither mesh
    // nor node.
    if (!mesh.primitives.empty()) {
        model.meshes.push_back(mesh);
        tinygltf::Node node;
        node.mesh = 0;
        node.name = source;
        model.nodes.push_back(node);
    }
    // A scene with a name is written as an object even when it holds no node (an
    // empty one would be written as null, which no reader takes).
    tinygltf::Scene scene;
    scene.name = source;
    if (!model.nodes.empty()) scene.nodes.push_back(0);
    model.scenes.push_back(scene);
    model.defaultScene = 0;
    // A buffer of zero bytes is not valid glTF either.
    if (buffer.empty()) model.buffers.clear();

    std::ostringstream stream;
    tinygltf::TinyGLTF writer;
    // The last two arguments ask for compact JSON and the binary container.
    if (!writer.WriteGltfSceneToStream(&model, stream, false, true)) {
        reason = "the glTF writer failed";
        return false;
    }
    out.bytes = stream.str();
    return true;
}

}  // namespace zmdtool
