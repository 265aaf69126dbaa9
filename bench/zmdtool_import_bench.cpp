// zmdtool's import of large models against what it cannot do without, in one run:
// a sphere of 1 000 000 triangles as binary STL (the Open Asset Import Library)
// and as OBJ (tinyobjloader), and 2CylinderEngine.glb of assimp-testmodels
// (121 496 triangles), each imported with --fit 100 --flip-y --shade --order
// back-to-front into the budget of 1000 polygons.
//
// For each model:
//   command  the built zmdtool import as a process: wall time and peak memory
//   bare     the file read by the same library as the command's (the STL by the
//            Open Asset Import Library, the OBJ by tinyobjloader, the engine by
//            tinygltf), welded and simplified once by
//            meshoptimizer to 1000 triangles, in a process of its own
//   stage    the mesh stage alone (a SourceMesh in, the polygons out), in process;
//            its peak memory above the SourceMesh read, in a process of its own
//   simplify the bare weld and simplification of the same SourceMesh, in process
//   gltfpack meshoptimizer's gltfpack (its WebAssembly build from npm, installed by
//            scripts/setup into bench/gltfpack, run by node) simplifying the same
//            model to 1000 triangles (-si 1000/triangles -se 1: no error limit, as
//            zmdtool has none): the OBJ and the engine as they are, the STL's
//            triangles as a .glb of the same floats, since gltfpack reads no STL
// and at the end a table of the ratios command / bare (time and peak memory),
// stage / simplify and command / gltfpack. The process is pinned to two
// processors (the first two it may use) before anything runs; the children
// inherit that.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <meshoptimizer.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiny_gltf.h>
#include <tiny_obj_loader.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "display/palette.h"
#include "zmdtool/formats/asset_import.h"
#include "zmdtool/formats/gltf_import.h"
#include "zmdtool/formats/host_files.h"
#include "zmdtool/formats/obj_import.h"
#include "zmdtool/mesh/model_import.h"

using display::LoadColourRamps;
using zmdtool::AssetRead;
using zmdtool::BuildModelImport;
using zmdtool::ImportSettings;
using zmdtool::ModelImport;
using zmdtool::PolygonOrder;
using zmdtool::ReadAssetFile;
using zmdtool::ReadInputFile;
using zmdtool::ReadObjText;
using zmdtool::SourceMesh;

namespace {

namespace fs = std::filesystem;

// Latitude steps from pole to pole, which leave 500 rings of vertices between the two poles. The
// caps give 2 x 1000 triangles and the 499 bands between rings 2 x 1000 each, so 2000 + 998 000 =
// 1 000 000; a change here or in SEGMENTS must be carried into SPHERE_TRIANGLES.
constexpr int RINGS = 501;
constexpr int SEGMENTS = 1000;  // 2 x 1000 x 500 = 1 000 000 triangles
// Used by the bare simplification and for gltfpack's ratio. Neither Settings nor the arguments of
// the command pass it on, so it has to agree with the import's own budget for the ratios to
// compare equal work.
constexpr size_t BUDGET = 1000;

const fs::path ENGINE = "/usr/share/assimp/models/glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb";
// The two triangle counts serve only to turn BUDGET into the fraction that gltfpack takes, so a
// wrong count shifts its target without any error.
constexpr double ENGINE_TRIANGLES = 121496;
constexpr double SPHERE_TRIANGLES = 1000000;

const fs::path GLTFPACK = fs::path(GLTFPACK_FOLDER) / "node_modules" / "gltfpack" / "cli.js";

struct Sphere {
    std::vector<float> points;        // x, y, z
    std::vector<uint32_t> triangles;  // corner numbers
};

// A unit sphere with shared vertices: number 0 is the top pole, then come the rings from top to
// bottom, and the bottom pole is last, 500 002 in all. The triangles wind counter-clockwise seen
// from outside.
Sphere MakeSphere() {
    Sphere s;
    auto add = [&](double x, double y, double z) {
        s.points.push_back(float(x));
        s.points.push_back(float(y));
        s.points.push_back(float(z));
    };
    add(0, 1, 0);
    for (int r = 1; r < RINGS; ++r) {
        // r runs from 1 to 500 of 501 steps, so no ring falls on a pole, where all its vertices
        // would coincide.
        const double theta = 3.14159265358979 * r / RINGS;
        for (int k = 0; k < SEGMENTS; ++k) {
            const double phi = 2 * 3.14159265358979 * k / SEGMENTS;
            add(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
        }
    }
    add(0, -1, 0);
    // The vertex number of segment k on ring r, with rings counted from 1 because vertex 0 is the
    // pole. The modulo closes the ring: at(1, 1000) is 1, the same vertex as at(1, 0).
    auto at = [](int r, int k) { return uint32_t(1 + (r - 1) * SEGMENTS + k % SEGMENTS); };
    const uint32_t bottom = 1 + (RINGS - 1) * SEGMENTS;
    for (int k = 0; k < SEGMENTS; ++k) s.triangles.insert(s.triangles.end(), {0, at(1, k + 1), at(1, k)});
    // Each band joins ring r to ring r + 1 with two triangles per segment. The last r is 499,
    // since ring 500 borders the bottom cap, which is added separately.
    for (int r = 1; r + 1 < RINGS; ++r) {
        for (int k = 0; k < SEGMENTS; ++k) {
            s.triangles.insert(s.triangles.end(), {at(r, k), at(r, k + 1), at(r + 1, k)});
            s.triangles.insert(s.triangles.end(), {at(r, k + 1), at(r + 1, k + 1), at(r + 1, k)});
        }
    }
    for (int k = 0; k < SEGMENTS; ++k) {
        s.triangles.insert(s.triangles.end(), {bottom, at(RINGS - 1, k), at(RINGS - 1, k + 1)});
    }
    return s;
}

// The sphere's triangles as a binary glTF of one primitive without indices, three
// vertices of its own for every triangle, as the STL holds them.
void WriteTriangleGlb(const Sphere& s, const fs::path& path) {
    std::vector<float> corners;
    corners.reserve(3 * s.triangles.size());
    // glTF requires min and max on a POSITION accessor. Starting from the infinities lets the
    // first vertex set all the bounds.
    float low[3] = {INFINITY, INFINITY, INFINITY}, high[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (const uint32_t v : s.triangles) {
        for (int a = 0; a < 3; ++a) {
            const float c = s.points[3 * v + a];
            corners.push_back(c);
            low[a] = std::min(low[a], c);
            high[a] = std::max(high[a], c);
        }
    }
    const size_t binLength = corners.size() * sizeof(float);
    char bounds[160];
    // Nine significant digits bring back the same float when read, so the bounds in the text agree
    // exactly with the extremes in the binary data.
    std::snprintf(bounds, sizeof bounds, "\"min\":[%.9g,%.9g,%.9g],\"max\":[%.9g,%.9g,%.9g]", low[0], low[1], low[2],
                  high[0], high[1], high[2]);
    std::string json =
        "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"mesh\":0}],"
        "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"mode\":4}]}],"
        "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":" +
        std::to_string(corners.size() / 3) + ",\"type\":\"VEC3\"," + bounds +
        "}],\"bufferViews\":[{\"buffer\":0,\"byteLength\":" + std::to_string(binLength) +
        "}],\"buffers\":[{\"byteLength\":" + std::to_string(binLength) + "}]}";
    while (json.size() % 4 != 0) json += ' ';
    // The total length counts the 12-byte header, two 8-byte chunk headers and both payloads.
    // Chunks have to end on a multiple of 4: the JSON was padded with spaces for that, and the
    // binary part consists of 4-byte floats (36 000 000 bytes here). The words are written as the
    // host holds them, and the format is little-endian.
    const uint32_t header[3] = {0x46546C67, 2, static_cast<uint32_t>(12 + 8 + json.size() + 8 + binLength)};
    const uint32_t jsonChunk[2] = {static_cast<uint32_t>(json.size()), 0x4E4F534A};
    const uint32_t binChunk[2] = {static_cast<uint32_t>(binLength), 0x004E4942};
    std::ofstream glb(path, std::ios::binary);
    glb.write(reinterpret_cast<const char*>(header), sizeof header);
    glb.write(reinterpret_cast<const char*>(jsonChunk), sizeof jsonChunk);
    glb.write(json.data(), static_cast<std::streamsize>(json.size()));
    glb.write(reinterpret_cast<const char*>(binChunk), sizeof binChunk);
    glb.write(reinterpret_cast<const char*>(corners.data()), static_cast<std::streamsize>(binLength));
}

// Makes the models on the first call and gives the same folder afterwards. The folder outlives the
// process, so later runs and the child processes started by the launcher find the files ready
// instead of building the sphere again.
const fs::path& Folder() {
    static const fs::path folder = [] {
        const fs::path f = fs::temp_directory_path() / "zmdtool_import_bench";
        fs::create_directories(f);
        // Reuse goes by the presence of the three files alone, so a change to MakeSphere or to the
        // writers takes effect only after the folder is deleted.
        if (fs::exists(f / "sphere.stl") && fs::exists(f / "sphere.obj") && fs::exists(f / "sphere-stl.glb")) return f;
        const Sphere s = MakeSphere();
        WriteTriangleGlb(s, f / "sphere-stl.glb");
        std::ofstream stl(f / "sphere.stl", std::ios::binary);
        // Binary STL starts with 80 free bytes. Spaces keep them from beginning with "solid", the
        // word that opens a text STL.
        const std::string header(80, ' ');
        stl.write(header.data(), 80);
        const uint32_t count = uint32_t(s.triangles.size() / 3);
        stl.write(reinterpret_cast<const char*>(&count), 4);
        // A record takes 50 bytes: 12 for the normal, 36 for three corners and 2 for the
        // attribute. They are written field by field because a struct of the same members would be
        // padded to 52. The whole file is 84 + 50 x 1 000 000 bytes.
        for (uint32_t t = 0; t < count; ++t) {
            const float normal[3] = {0, 0, 0};
            stl.write(reinterpret_cast<const char*>(normal), 12);
            for (int k = 0; k < 3; ++k) {
                // The three floats of a vertex lie next to each other in points, so one write of
                // 12 bytes from its x covers the corner.
                stl.write(reinterpret_cast<const char*>(&s.points[3 * s.triangles[3 * t + k]]), 12);
            }
            const uint16_t attribute = 0;
            stl.write(reinterpret_cast<const char*>(&attribute), 2);
        }
        std::ofstream obj(f / "sphere.obj");
        char line[96];
        for (size_t v = 0; v < s.points.size(); v += 3) {
            // Nine digits again, so the OBJ reads back to the same floats that the STL holds in
            // binary.
            std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", s.points[v], s.points[v + 1], s.points[v + 2]);
            obj << line;
        }
        for (size_t t = 0; t < s.triangles.size(); t += 3) {
            // OBJ counts vertices from 1, the sphere from 0.
            obj << "f " << s.triangles[t] + 1 << ' ' << s.triangles[t + 1] + 1 << ' ' << s.triangles[t + 2] + 1 << '\n';
        }
        return f;
    }();
    return folder;
}

// The model names "stl" and "obj" double as file extensions. Only the engine is looked up outside
// Folder.
std::string ModelPath(const std::string& model) {
    if (model == "engine") return ENGINE.string();
    return (Folder() / ("sphere." + model)).string();
}

// The same options that BM_Command gives on the command line, for the mesh stage in process.
// Change both together, or stage and command no longer measure the same import.
ImportSettings Settings() {
    ImportSettings settings;
    settings.fit = 100.0;
    settings.flipY = true;
    settings.shade = true;
    settings.order = PolygonOrder::BackToFront;
    return settings;
}

// Welds positions (x, y, z floats) bit for bit and simplifies the triangles once to
// the budget; gives the triangles left.
size_t WeldAndSimplify(const float* positions, size_t vertexCount, std::vector<uint32_t>& indices) {
    std::vector<uint32_t> remap(vertexCount);
    // The remap gives each vertex the number of its first byte-identical copy, counted without
    // gaps, so welded needs room for unique vertices only. The sphere stored as separate triangles
    // gets its shared vertices back here.
    const size_t unique = meshopt_generateVertexRemap(remap.data(), indices.data(), indices.size(), positions,
                                                      vertexCount, 3 * sizeof(float));
    std::vector<float> welded(3 * unique);
    meshopt_remapVertexBuffer(welded.data(), positions, vertexCount, 3 * sizeof(float), remap.data());
    // Both this call and the simplification write over the caller's indices. The vector keeps its
    // old length, so afterwards only its first n entries are the result.
    meshopt_remapIndexBuffer(indices.data(), indices.data(), indices.size(), remap.data());
    // The target is counted in indices, 3 for each triangle, and must not exceed the number given,
    // hence the min for a model already under the budget. An error limit of 1.0 is the whole
    // extent of the mesh, so the count and not the error decides where it stops; the topology can
    // still hold it above the target.
    const size_t n = meshopt_simplify(indices.data(), indices.data(), indices.size(), welded.data(), unique,
                                      3 * sizeof(float), std::min(indices.size(), 3 * BUDGET), 1.0f, 0, nullptr);
    return n / 3;
}

// The engine read bare by tinygltf, as the command reads glTF: the scene's nodes
// with their transforms (column-major, as glTF keeps them), each triangle
// primitive's positions placed by its node and its corners.
bool BareGltf(const std::string& path, std::vector<float>& positions, std::vector<uint32_t>& indices) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    tinygltf::TinyGLTF loader;
    // Reports success for each image without decoding it, so loading goes on and the textures cost
    // no decoding time.
    loader.SetImageLoader([](tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*,
                             int, void*) { return true; },
                          nullptr);
    tinygltf::Model model;
    std::string error, warning;
    if (!loader.LoadBinaryFromMemory(&model, &error, &warning, reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<unsigned>(bytes.size()), "")) {
        return false;
    }
    using Matrix = std::array<double, 16>;
    // Element [c * 4 + r] is row r of column c. The product applies b first and then a, which is
    // why visit passes the parent as a and the node's own transform as b.
    auto multiply = [](const Matrix& a, const Matrix& b) {
        Matrix m{};
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 4; ++k) m[c * 4 + r] += a[k * 4 + r] * b[c * 4 + k];
        return m;
    };
    auto local = [](const tinygltf::Node& node) {
        Matrix m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // A node has either a full matrix or separate parts; the matrix is taken whole, and
        // missing parts fall back to the identity.
        if (node.matrix.size() == 16) {
            std::copy(node.matrix.begin(), node.matrix.end(), m.begin());
            return m;
        }
        const double x = node.rotation.size() == 4 ? node.rotation[0] : 0.0;
        const double y = node.rotation.size() == 4 ? node.rotation[1] : 0.0;
        const double z = node.rotation.size() == 4 ? node.rotation[2] : 0.0;
        const double w = node.rotation.size() == 4 ? node.rotation[3] : 1.0;
        // The columns of the rotation matrix of the quaternion (x, y, z, w), three values each. A
        // quarter turn about z has z = w = 0.7071, so the first column becomes (0, 1, 0): the x
        // axis turns onto y.
        const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
                             2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
                             2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
        for (int c = 0; c < 3; ++c) {
            const double scale = node.scale.size() == 3 ? node.scale[static_cast<size_t>(c)] : 1.0;
            // Scaling whole columns gives rotation times scale, so a point is scaled first, then
            // rotated, and last moved by the translation in elements 12 to 14.
            for (int row = 0; row < 3; ++row) m[c * 4 + row] = r[c * 3 + row] * scale;
        }
        for (int row = 0; row < 3 && node.translation.size() == 3; ++row)
            m[12 + row] = node.translation[static_cast<size_t>(row)];
        return m;
    };
    // The bytes of an accessor's element i.
    auto element = [&model](const tinygltf::Accessor& accessor, size_t i) {
        const tinygltf::BufferView& view = model.bufferViews[static_cast<size_t>(accessor.bufferView)];
        // The view's own stride when it has one, as with interleaved attributes, otherwise the
        // packed size of an element.
        const size_t stride = static_cast<size_t>(accessor.ByteStride(view));
        return model.buffers[static_cast<size_t>(view.buffer)].data.data() + view.byteOffset + accessor.byteOffset +
               i * stride;
    };
    // A std::function, since a plain lambda could not call itself by name. Each visit appends its
    // own placed copy of the mesh, so a mesh used by several nodes appears once for each of them.
    std::function<void(int, const Matrix&)> visit = [&](int n, const Matrix& parent) {
        const tinygltf::Node& node = model.nodes[static_cast<size_t>(n)];
        const Matrix world = multiply(parent, local(node));
        if (node.mesh >= 0) {
            for (const tinygltf::Primitive& primitive : model.meshes[static_cast<size_t>(node.mesh)].primitives) {
                // Strips, fans, lines and points are passed over: the index list built here is
                // read strictly in threes.
                if (primitive.mode != TINYGLTF_MODE_TRIANGLES || !primitive.attributes.count("POSITION")) continue;
                const tinygltf::Accessor& at =
                    model.accessors[static_cast<size_t>(primitive.attributes.at("POSITION"))];
                // Taken before this primitive's vertices are appended, because its indices count
                // from its own first vertex. With 300 floats already held, first is 100 and corner
                // 2 becomes 102.
                const uint32_t first = static_cast<uint32_t>(positions.size() / 3);
                for (size_t i = 0; i < at.count; ++i) {
                    float p[3];
                    // Copied rather than read through a float pointer, as a byte offset into the
                    // buffer promises the compiler no alignment.
                    std::memcpy(p, element(at, i), sizeof p);
                    for (int r = 0; r < 3; ++r)
                        positions.push_back(
                            float(world[r] * p[0] + world[4 + r] * p[1] + world[8 + r] * p[2] + world[12 + r]));
                }
                // Without indices the vertices are the corners in their stored order.
                if (primitive.indices < 0) {
                    for (uint32_t i = 0; i < at.count; ++i) indices.push_back(first + i);
                    continue;
                }
                const tinygltf::Accessor& corners = model.accessors[static_cast<size_t>(primitive.indices)];
                for (size_t i = 0; i < corners.count; ++i) {
                    const unsigned char* e = element(corners, i);
                    // Indices come in one, two or four bytes; all are widened to 32 bits before
                    // the offset is added.
                    uint32_t v = 0;
                    if (corners.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) v = *e;
                    if (corners.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
                        uint16_t s;
                        std::memcpy(&s, e, sizeof s);
                        v = s;
                    }
                    if (corners.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) std::memcpy(&v, e, sizeof v);
                    indices.push_back(first + v);
                }
            }
        }
        for (const int child : node.children) visit(child, world);
    };
    const Matrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // A file that names no default scene gets its first one.
    const int scene = model.defaultScene >= 0 ? model.defaultScene : 0;
    // Must come before the scene is indexed below, since scene is 0 even when there are none.
    if (model.scenes.empty()) return false;
    for (const int n : model.scenes[static_cast<size_t>(scene)].nodes) visit(n, identity);
    return true;
}

// The bare read and one simplification: the file through the library the import
// uses, nothing kept but positions and corners.
size_t BareReadAndSimplify(const std::string& model) {
    // Gives 0 when the file cannot be read, which RunChild turns into a failing exit.
    const std::string path = ModelPath(model);
    if (model == "engine") {
        std::vector<float> positions;
        std::vector<uint32_t> indices;
        if (!BareGltf(path, positions, indices)) return 0;
        return WeldAndSimplify(positions.data(), positions.size() / 3, indices);
    }
    if (model == "obj") {
        tinyobj::attrib_t attrib;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warning, error;
        // The last argument turns triangulation off. The sphere's OBJ has only triangles, so the
        // corners can still be taken three by three.
        if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warning, &error, path.c_str(), nullptr, false)) return 0;
        std::vector<float> positions(attrib.vertices.begin(), attrib.vertices.end());
        std::vector<uint32_t> indices;
        for (const tinyobj::shape_t& shape : shapes) {
            for (const tinyobj::index_t& index : shape.mesh.indices) indices.push_back(uint32_t(index.vertex_index));
        }
        // The parsed data is freed before the weld, so it does not add to the simplifier's buffers
        // in the peak memory of this process.
        attrib = tinyobj::attrib_t();
        shapes.clear();
        return WeldAndSimplify(positions.data(), positions.size() / 3, indices);
    }
    Assimp::Importer importer;
    // This step applies the node transforms to the vertices, so the meshes can be joined below
    // without walking the node tree.
    const aiScene* scene = importer.ReadFile(path, aiProcess_PreTransformVertices);
    if (scene == nullptr) return 0;
    // All meshes in one buffer, as the import takes them.
    std::vector<float> positions;
    std::vector<uint32_t> indices;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        const uint32_t first = static_cast<uint32_t>(positions.size() / 3);
        // The vertices are taken as one flat run of floats, three for each, starting at the first
        // x.
        positions.insert(positions.end(), &mesh->mVertices[0].x,
                         &mesh->mVertices[0].x + 3 * size_t(mesh->mNumVertices));
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            // Points and lines would break the grouping in threes.
            if (mesh->mFaces[f].mNumIndices != 3) continue;
            for (int k = 0; k < 3; ++k) indices.push_back(first + mesh->mFaces[f].mIndices[k]);
        }
    }
    return WeldAndSimplify(positions.data(), positions.size() / 3, indices);
}

// The SourceMesh as the command reads it: OBJ through tinyobjloader, glTF through
// tinygltf, STL through the Open Asset Import Library.
bool ReadSource(const std::string& model, SourceMesh& mesh) {
    // The error texts are dropped; callers learn only that the read failed.
    const std::string path = ModelPath(model);
    std::string error;
    if (model == "obj") {
        std::string text;
        return ReadInputFile(path, text, error) && ReadObjText(text, path, mesh, error);
    }
    if (model == "engine") return zmdtool::ReadGltfFile(path, mesh, error);
    return ReadAssetFile(path, mesh, error) == AssetRead::Read;
}

// The number of polygons made, with 0 standing for failure. Both callers run LoadColourRamps
// before they come here with PaletteShadow.
size_t MeshStage(const SourceMesh& mesh) {
    ModelImport result;
    std::string error;
    if (!BuildModelImport(mesh, "bench", Settings(), PaletteShadow, result, error)) return 0;
    return result.polygons.size();
}

// The bare weld and simplification of a SourceMesh, its corners as triangles.
size_t BareSimplify(const SourceMesh& mesh) {
    // The simplification overwrites its input, so it works on copies, and mesh stays the same for
    // the next iteration. The copying is part of the measured time.
    std::vector<float> positions(mesh.positions.begin(), mesh.positions.end());
    std::vector<uint32_t> indices;
    indices.reserve(3 * mesh.FaceCount());
    for (size_t f = 0; f < mesh.FaceCount(); ++f) {
        const uint32_t* c = mesh.FaceCorners(f);
        // A fan from the first corner: five corners give (0, 1, 2), (0, 2, 3) and (0, 3, 4). A
        // face of fewer than three corners gives nothing.
        for (uint32_t k = 1; k + 1 < mesh.CornerCount(f); ++k) indices.insert(indices.end(), {c[0], c[k], c[k + 1]});
    }
    return WeldAndSimplify(positions.data(), mesh.VertexCount(), indices);
}

// Peak resident memory of this process so far, and its reset (Linux).
int64_t PeakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The line reads like "VmHWM:   5120 kB". What follows the six characters of the label
        // goes to stoll, which skips the blanks and stops before the unit. Gives -1 when the line
        // is absent.
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
    }
    return -1;
}
// On Linux, writing 5 to clear_refs lowers the recorded peak to the memory resident now. The
// temporary stream closes at the end of the statement, so the reset is done when the function
// returns.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Travels as raw bytes through the launcher's reply pipe, so it must stay trivially copyable: no
// strings or other members that own memory.
struct Run {
    double seconds = 0.0;
    double peakMiB = 0.0;
    bool ok = false;
};

// A small process forked before anything is read or made: it starts every measured
// process, so that none of them inherits the memory of this one (a forked child's
// peak counts its parent's pages, and exec keeps that peak).
int launcherRequests = -1;
// Both ends are -1 until StartLauncher sets them; with -1 the first write in Launch fails and the
// run comes back as not ok.
int launcherReplies = -1;

// The parent returns with its pipe ends, while the child stays in the loop and never returns to
// main. It handles one request at a time: a length, then that many bytes of arguments, answered by
// one Run.
void StartLauncher() {
    int requests[2], replies[2];
    if (pipe(requests) != 0 || pipe(replies) != 0) return;
    if (fork() != 0) {
        close(requests[0]);
        close(replies[1]);
        launcherRequests = requests[1];
        launcherReplies = replies[0];
        return;
    }
    // The child has to give up its copy of the write end: otherwise its read would never see the
    // end of the pipe after the parent exits, and the launcher would stay behind.
    close(requests[1]);
    close(replies[0]);
    for (;;) {
        uint32_t length = 0;
        if (read(requests[0], &length, sizeof length) != sizeof length) _exit(0);
        std::string words(length, '\0');
        size_t got = 0;
        // A read from a pipe may return less than asked for, so the words are gathered until the
        // length is reached.
        while (got < length) {
            const ssize_t n = read(requests[0], &words[got], length - got);
            if (n <= 0) _exit(0);
            got += static_cast<size_t>(n);
        }
        std::vector<std::string> args;
        // Splits at the zero byte that Launch puts after each argument, the last included, so find
        // succeeds each time and an empty argument survives.
        for (size_t start = 0; start < words.size();) {
            const size_t end = words.find('\0', start);
            args.push_back(words.substr(start, end - start));
            start = end + 1;
        }
        std::vector<char*> argv;
        // The pointers lead into the strings of args, which must not change until the exec. execv
        // needs the closing null.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The clock starts before the fork, so the time includes process start and loading.
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            const int devnull = ::open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            // execv does not search the PATH, so the first argument must be a path to the program.
            // A failed exec leaves with 127, which counts as a failed run.
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        struct rusage usage {};
        // wait4 reports the usage of this one child; getrusage for children would give the largest
        // peak of all that ran so far.
        wait4(pid, &status, 0, &usage);
        Run run;
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.peakMiB = usage.ru_maxrss / 1024.0;
        // Death by a signal counts as failure too.
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (write(replies[1], &run, sizeof run) != sizeof run) _exit(1);
    }
}

// Runs the program with args through the launcher: its wall time, its peak memory
// and whether it exited 0.
Run Launch(const std::vector<std::string>& args) {
    // The words {"a", "bc"} are sent as length 5 and the bytes a, 0, b, c, 0. Waiting for the
    // reply before returning keeps requests and replies paired and the measured processes from
    // overlapping.
    std::string words;
    for (const std::string& a : args) words += a + '\0';
    const uint32_t length = static_cast<uint32_t>(words.size());
    Run run;
    if (write(launcherRequests, &length, sizeof length) != sizeof length ||
        write(launcherRequests, words.data(), words.size()) != static_cast<ssize_t>(words.size()) ||
        read(launcherReplies, &run, sizeof run) != sizeof run) {
        // A partial reply may already have overwritten run, so ok is cleared again.
        run.ok = false;
    }
    return run;
}

// Set in main and used to start this program again as a measured child.
std::string selfPath;

// The best (least) time and peak of each measurement, by name.
std::map<std::string, Run> best;

void Record(const std::string& name, const Run& run) {
    // The first use of a name creates an entry with ok false, and its values are then taken as
    // they are. Time and peak are minimised separately and may come from different runs: 2.0 s at
    // 90 MiB followed by 1.5 s at 95 MiB leaves 1.5 s and 90 MiB.
    Run& b = best[name];
    if (!b.ok || run.seconds < b.seconds) b.seconds = run.seconds;
    b.peakMiB = b.ok ? std::min(b.peakMiB, run.peakMiB) : run.peakMiB;
    b.ok = true;
}

void BM_Command(benchmark::State& state, const std::string& model) {
    const std::string out = (Folder() / "OUT.ZMD").string();
    for (auto _ : state) {
        const Run run = Launch({ZMDTOOL_PROGRAM, "import", ModelPath(model), out, "--fit", "100", "--flip-y", "--shade",
                                "--order", "back-to-front"});
        if (!run.ok) state.SkipWithError("zmdtool import failed");
        // The time taken by the launcher around the child, so the trip through the pipes is not in
        // it. The counter below shows the last iteration, while best keeps the least.
        state.SetIterationTime(run.seconds);
        state.counters["peak_MiB"] = run.peakMiB;
        Record("command " + model, run);
    }
}

void BM_Bare(benchmark::State& state, const std::string& model) {
    for (auto _ : state) {
        // A fresh process for each iteration, so the bare read starts with no memory or parsed
        // data from an earlier one, just like the command.
        const Run run = Launch({selfPath, "--bare", model});
        if (!run.ok) state.SkipWithError("the bare read failed");
        state.SetIterationTime(run.seconds);
        state.counters["peak_MiB"] = run.peakMiB;
        Record("bare " + model, run);
    }
}

void BM_Stage(benchmark::State& state, const std::string& model) {
    LoadColourRamps();
    SourceMesh mesh;
    // The model is read outside the loop and is not timed. After SkipWithError the loop runs no
    // iterations.
    if (!ReadSource(model, mesh)) state.SkipWithError("cannot read the model");
    size_t polygons = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // The result is destroyed inside MeshStage, so freeing it is part of the time.
        polygons = MeshStage(mesh);
        Run run;
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(run.seconds);
        run.ok = true;
        Record("stage " + model, run);
    }
    state.counters["polygons"] = static_cast<double>(polygons);
    // The stage's peak above the SourceMesh it starts from, in a process of its own.
    const std::string report = (Folder() / ("stage-" + model + ".txt")).string();
    // If the child fails, this value remains and shows as -1.0 MiB. The number comes back through
    // a file because the launcher discards the child's output and returns only a Run.
    int64_t extra = -1024;
    if (Launch({selfPath, "--stage", model, report}).ok) std::ifstream(report) >> extra;
    state.counters["peak_above_source_MiB"] = extra / 1024.0;
    // The runs recorded in the loop carry no peak, so the entry gets its value here, after the
    // last Record.
    best["stage " + model].peakMiB = extra / 1024.0;
}

void BM_Simplify(benchmark::State& state, const std::string& model) {
    SourceMesh mesh;
    if (!ReadSource(model, mesh)) state.SkipWithError("cannot read the model");
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Keeps the compiler from dropping work whose result nobody reads.
        benchmark::DoNotOptimize(BareSimplify(mesh));
        Run run;
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(run.seconds);
        run.ok = true;
        Record("simplify " + model, run);
    }
}

// node, found on the PATH, or empty.
std::string NodeProgram() {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    // Walks the PATH by its colons; "/a:/b" gives "/a", then "/b", and start then passes the end.
    // Empty entries are skipped. Launch needs the full path found here because the launcher does
    // not search.
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const fs::path candidate = fs::path(folders.substr(start, end - start)) / "node";
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return "";
}

// Why gltfpack cannot run here, or empty when it can.
std::string GltfpackMissing() {
    if (NodeProgram().empty()) return "no node on the PATH";
    if (!fs::exists(GLTFPACK)) return "no " + GLTFPACK.string() + " (scripts/setup installs it with npm ci)";
    return "";
}

void BM_Gltfpack(benchmark::State& state, const std::string& model) {
    const std::string missing = GltfpackMissing();
    if (!missing.empty()) {
        state.SkipWithError(("gltfpack is not run: " + missing).c_str());
        return;
    }
    // The STL model is replaced by the .glb with the same separate triangles.
    const std::string in = model == "stl" ? (Folder() / "sphere-stl.glb").string() : ModelPath(model);
    const double triangles = model == "engine" ? ENGINE_TRIANGLES : SPHERE_TRIANGLES;
    char ratio[32];
    // gltfpack takes the target as a fraction of the triangles: 1000 / 121 496 becomes "0.008231"
    // and 1000 / 1 000 000 becomes "0.001000". Six decimals still hit the engine's target to
    // within one triangle.
    std::snprintf(ratio, sizeof ratio, "%.6f", double(BUDGET) / triangles);
    const std::string out = (Folder() / "gltfpack-out.glb").string();
    for (auto _ : state) {
        const Run run = Launch({NodeProgram(), GLTFPACK.string(), "-i", in, "-o", out, "-si", ratio, "-se", "1"});
        if (!run.ok) state.SkipWithError("gltfpack failed");
        state.SetIterationTime(run.seconds);
        state.counters["peak_MiB"] = run.peakMiB;
        Record("gltfpack " + model, run);
    }
}

// Each name is used by ModelPath, in the keys of best and in the benchmark names, so the spelling
// must agree in all three.
const char* const MODELS[] = {"stl", "obj", "engine"};

// Reads best, so it is of use only after the benchmarks have run. A measurement left out by a
// filter is read as a Run of zeros, and the ratios of its row then mean nothing.
void PrintRatios() {
    std::printf("\n%-8s %12s %12s %8s %12s %12s %8s %12s %14s %8s\n", "model", "command s", "bare s", "ratio",
                "command MiB", "bare MiB", "ratio", "stage s", "simplify s", "ratio");
    for (const char* model : MODELS) {
        const Run c = best["command " + std::string(model)], b = best["bare " + std::string(model)];
        const Run s = best["stage " + std::string(model)], m = best["simplify " + std::string(model)];
        std::printf("%-8s %12.3f %12.3f %8.2f %12.1f %12.1f %8.2f %12.3f %14.3f %8.2f\n", model, c.seconds, b.seconds,
                    c.seconds / b.seconds, c.peakMiB, b.peakMiB, c.peakMiB / b.peakMiB, s.seconds, m.seconds,
                    s.seconds / m.seconds);
        std::printf("%-8s the mesh stage's peak above the SourceMesh: %.1f MiB\n", model, s.peakMiB);
    }
    const std::string missing = GltfpackMissing();
    if (!missing.empty()) {
        std::printf("\ngltfpack is not run: %s\n", missing.c_str());
        return;
    }
    std::printf("\n%-8s %12s %12s %8s %12s %12s %8s\n", "model", "command s", "gltfpack s", "ratio", "command MiB",
                "gltfpack MiB", "ratio");
    for (const char* model : MODELS) {
        const Run c = best["command " + std::string(model)], g = best["gltfpack " + std::string(model)];
        if (!g.ok) {
            std::printf("%-8s gltfpack failed\n", model);
            continue;
        }
        std::printf("%-8s %12.3f %12.3f %8.2f %12.1f %12.1f %8.2f\n", model, c.seconds, g.seconds,
                    c.seconds / g.seconds, c.peakMiB, g.peakMiB, c.peakMiB / g.peakMiB);
    }
}

}  // namespace

// The measured processes the launcher starts: this program again with --bare MODEL
// or --stage MODEL REPORT.
int RunChild(int argc, char** argv) {
    // Exits with 0 on success, 1 when reading or simplifying fails and 2 for wrong arguments; the
    // launcher only tells 0 from the rest.
    const std::string mode = argv[1];
    if (mode == "--bare" && argc == 3) return BareReadAndSimplify(argv[2]) > 0 ? 0 : 1;
    if (mode == "--stage" && argc == 4) {
        LoadColourRamps();
        SourceMesh mesh;
        if (!ReadSource(argv[2], mesh)) return 1;
        // The order matters: the reset comes after the read, so the reader's temporary memory is
        // not counted. With 80 000 KiB before and a peak of 130 000 KiB, the report says 50 000,
        // shown by BM_Stage as 48.8 MiB.
        ResetPeak();
        const int64_t before = PeakKiB();
        if (MeshStage(mesh) == 0) return 1;
        std::ofstream(argv[3]) << PeakKiB() - before;
        return 0;
    }
    return 2;
}

int main(int argc, char** argv) {
    // Measured children branch off before any benchmark setup, and they make no launcher of their
    // own.
    if (argc >= 2 && (std::string(argv[1]) == "--bare" || std::string(argv[1]) == "--stage"))
        return RunChild(argc, argv);
    // The resolved absolute path, which execv can use however this program was called.
    selfPath = fs::read_symlink("/proc/self/exe").string();
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        cpu_set_t two;
        CPU_ZERO(&two);
        int taken = 0;
        // Takes the first two processors of the allowed set, or one if there is only one. If the
        // set cannot be read, the process stays unpinned.
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
            if (CPU_ISSET(cpu, &allowed)) CPU_SET(cpu, &two), ++taken;
        }
        sched_setaffinity(0, sizeof two, &two);
    }
    // After the pinning, which the launcher inherits and hands on, and before Folder, whose sphere
    // arrays would otherwise count in the children's peaks.
    StartLauncher();
    // Called for its effect: the models are written now, outside any measurement, and are there
    // when the first child looks for them.
    Folder();
    for (const char* model : MODELS) {
        // A copy for the lambdas below to capture by value, as they run only later, in
        // RunSpecifiedBenchmarks.
        const std::string m = model;
        const std::pair<const char*, void (*)(benchmark::State&, const std::string&)> measures[] = {
            {"command/", BM_Command},   {"bare/", BM_Bare},         {"stage/", BM_Stage},
            {"simplify/", BM_Simplify}, {"gltfpack/", BM_Gltfpack},
        };
        for (const auto& entry : measures) {
            const auto measure = entry.second;  // a plain variable: clang 14 captures no bindings
            // Names such as "command/stl" let a filter pick a model or a measurement. Each runs
            // exactly three iterations on manual time, and Record keeps the best of them.
            benchmark::RegisterBenchmark((entry.first + m).c_str(),
                                         [m, measure](benchmark::State& s) { measure(s, m); })
                ->UseManualTime()
                ->Iterations(3)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatios();
    return 0;
}
