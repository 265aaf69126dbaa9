#include "zmdtool/formats/asset_import.h"

#include <assimp/GltfMaterial.h>
#include <assimp/commonMetaData.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <meshoptimizer.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>

#include "zmdtool/formats/colour_names.h"
#include "zmdtool/formats/host_asset_files.h"
#include "zmdtool/formats/host_files.h"
#include "zmdtool/formats/obj_export.h"
#include "zmdtool/formats/path_names.h"
#include "zmdtool/formats/source_axes.h"
#include "zmdtool/formats/texture_image.h"
#include "zmdtool/mesh/palette_match.h"

namespace zmdtool {

namespace {

// Whether the library's reader that read the scene (its metadata names it, as
// "Autodesk FBX Importer") is one of those named; a file's name may not tell.
bool ReaderNamed(const aiScene* scene, std::initializer_list<const char*> names) {
    aiString format;
    if (scene->mMetaData == nullptr || !scene->mMetaData->Get(AI_METADATA_SOURCE_FORMAT, format)) return false;
    for (const char* name : names) {
        if (std::strstr(format.C_Str(), name) != nullptr) return true;
    }
    return false;
}

class Reader {
public:
    Reader(const std::string& path, const aiScene* scene, SourceMesh* mesh)
        : path_(path),
          scene_(scene),
          mesh_(mesh),
          gltf_(LowerExtension(path) == "gltf" || LowerExtension(path) == "glb"),
          linear_(ReaderNamed(scene, {"Wavefront", "FBX", "Collada"})),
          ply_(ReaderNamed(scene, {"PLY"})) {}

    bool Read(std::string& reason);

private:
    SourceColour MaterialColour(const aiMaterial* material);
    const Texture* MaterialTexture(const aiMaterial* material);
    SourceColour SampleFace(const Texture& texture, const aiMesh* mesh, const aiFace& face, const SourceColour& tint);

    const std::string path_;
    const aiScene* scene_;
    SourceMesh* mesh_;
    const bool gltf_;
    const bool linear_;  // diffuse colours in linear light, as Blender writes OBJ, FBX and Collada
    const bool ply_;     // colours come from the vertices only; the material is the library's own
    std::map<std::string, std::unique_ptr<Texture>> textures_;  // null for one that could not be read
};

SourceColour Reader::MaterialColour(const aiMaterial* material) {
    SourceColour c;
    if (material == nullptr) return c;
    aiString name;
    material->Get(AI_MATKEY_NAME, name);
    if (std::string(name.C_Str()) == AI_DEFAULT_MATERIAL_NAME || ply_) return c;
    aiColor4D colour;
    bool found = false;
    if (gltf_ && material->Get(AI_MATKEY_BASE_COLOR, colour) == aiReturn_SUCCESS) {
        // glTF keeps linear light.
        colour.r = static_cast<float>(LinearToDisplay(colour.r));
        colour.g = static_cast<float>(LinearToDisplay(colour.g));
        colour.b = static_cast<float>(LinearToDisplay(colour.b));
        found = true;
    } else if (material->Get(AI_MATKEY_COLOR_DIFFUSE, colour) == aiReturn_SUCCESS) {
        if (linear_) {
            colour.r = static_cast<float>(LinearToDisplay(colour.r));
            colour.g = static_cast<float>(LinearToDisplay(colour.g));
            colour.b = static_cast<float>(LinearToDisplay(colour.b));
        }
        found = true;
    }
    if (!found) return c;
    c.red = colour.r;
    c.green = colour.g;
    c.blue = colour.b;
    c.preferred = ColourNamed(name.C_Str());
    c.known = true;
    return c;
}

const Texture* Reader::MaterialTexture(const aiMaterial* material) {
    if (material == nullptr) return nullptr;
    aiString file;
    if (material->GetTexture(aiTextureType_BASE_COLOR, 0, &file) != aiReturn_SUCCESS &&
        material->GetTexture(aiTextureType_DIFFUSE, 0, &file) != aiReturn_SUCCESS) {
        return nullptr;
    }
    const std::string name = file.C_Str();
    auto found = textures_.find(name);
    if (found != textures_.end()) return found->second.get();
    auto texture = std::make_unique<Texture>();
    std::string error;
    bool decoded = false;
    if (const aiTexture* embedded = scene_->GetEmbeddedTexture(file.C_Str())) {
        if (embedded->mHeight == 0) {
            decoded = zmdtool::DecodeTexture(reinterpret_cast<const uint8_t*>(embedded->pcData), embedded->mWidth,
                                             *texture, error);
        } else {
            texture->width = static_cast<int>(embedded->mWidth);
            texture->height = static_cast<int>(embedded->mHeight);
            for (size_t i = 0; i < static_cast<size_t>(embedded->mWidth) * embedded->mHeight; ++i) {
                const aiTexel& t = embedded->pcData[i];
                texture->rgba.insert(texture->rgba.end(), {t.r, t.g, t.b, t.a});
            }
            decoded = true;
        }
    } else {
        std::string bytes;
        const std::string where = !name.empty() && name[0] == '/' ? name : FolderOf(path_) + name;
        // A path from another machine (a drive letter, backslashes): the file of that
        // name beside the model.
        const size_t cut = name.find_last_of("/\\");
        const std::string beside = FolderOf(path_) + (cut == std::string::npos ? name : name.substr(cut + 1));
        decoded = (ReadInputFile(where, bytes, error) || (beside != where && ReadInputFile(beside, bytes, error))) &&
                  zmdtool::DecodeTexture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), *texture, error);
    }
    if (!decoded) {
        mesh_->warnings.push_back("texture " + name + " not used (" + error +
                                  "); its faces take the material's colour");
        texture.reset();
    }
    return textures_.emplace(name, std::move(texture)).first->second.get();
}

// The texture's colour over the face, averaged in linear light over a grid of
// points on each triangle of the face's fan, times the material's colour.
SourceColour Reader::SampleFace(const Texture& texture, const aiMesh* mesh, const aiFace& face,
                                const SourceColour& tint) {
    const aiVector3D* uv = mesh->mTextureCoords[0];
    double sum[3] = {0.0, 0.0, 0.0};
    int samples = 0;
    for (unsigned k = 1; k + 1 < face.mNumIndices; ++k) {
        const aiVector3D* corners[3] = {&uv[face.mIndices[0]], &uv[face.mIndices[k]], &uv[face.mIndices[k + 1]]};
        double triangle[3][2];
        for (int i = 0; i < 3; ++i) triangle[i][0] = corners[i]->x, triangle[i][1] = corners[i]->y;
        // The library's texture coordinates start at the bottom row.
        zmdtool::SampleTriangle(texture, triangle, false, sum, samples);
    }
    if (samples == 0) return tint;
    SourceColour c = tint;
    const double tintLinear[3] = {tint.known ? DisplayToLinear(tint.red) : 1.0,
                                  tint.known ? DisplayToLinear(tint.green) : 1.0,
                                  tint.known ? DisplayToLinear(tint.blue) : 1.0};
    c.red = LinearToDisplay(sum[0] / samples * tintLinear[0]);
    c.green = LinearToDisplay(sum[1] / samples * tintLinear[1]);
    c.blue = LinearToDisplay(sum[2] / samples * tintLinear[2]);
    c.known = true;
    return c;
}

bool Reader::Read(std::string& reason) {
    int64_t lines = 0;
    int64_t points = 0;
    // The arrays at their whole size at once: grown a face at a time, each of them
    // would be copied over and over, and a large model's are tens of megabytes.
    size_t vertices = 0;
    size_t faces = 0;
    size_t corners = 0;
    for (unsigned m = 0; m < scene_->mNumMeshes; ++m) {
        const aiMesh* mesh = scene_->mMeshes[m];
        vertices += mesh->mNumVertices;
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            if (mesh->mFaces[f].mNumIndices >= 3) {
                ++faces;
                corners += mesh->mFaces[f].mNumIndices;
            }
        }
    }
    if (vertices <= UINT32_MAX && corners <= UINT32_MAX) {
        mesh_->faceStart.reserve(faces + 1);
        mesh_->corners.reserve(corners);
        mesh_->faceColour.reserve(faces);
    }
    // A mesh whose every vertex the library gave to one corner alone (its STL
    // reader gives every triangle three of its own, whatever the triangles share)
    // is welded: its vertices at one place, bit for bit, become one, numbered in
    // the order they first come, as the import welds them anyway, each keeping the
    // number its first had for messages. A large STL's mesh is then a sixth of the
    // vertices. A mesh of shared vertices stays as it is, numbered as read.
    static_assert(sizeof(aiVector3D) == 3 * sizeof(ai_real), "a vertex's bytes are its coordinates alone");
    std::vector<uint32_t> place;
    std::vector<uint8_t> uses;
    uint64_t readVertices = 0;  // of the meshes before, as the library gave them
    bool numbered = false;      // mesh_->readNumber holds every vertex's number
    for (unsigned m = 0; m < scene_->mNumMeshes; ++m) {
        const aiMesh* mesh = scene_->mMeshes[m];
        const uint32_t first = static_cast<uint32_t>(mesh_->VertexCount());
        if (readVertices + mesh->mNumVertices > UINT32_MAX) {
            reason = path_ + ": more vertices than this tool holds";
            return false;
        }
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            const aiVector3D& p = mesh->mVertices[v];
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
                reason = path_ + ": vertex " + std::to_string(v + 1) + " of mesh " + std::to_string(m + 1) +
                         " is not a finite point";
                return false;
            }
        }
        uses.assign(mesh->mNumVertices, 0);
        bool ownCorners = mesh->mNumVertices > 0;
        for (unsigned f = 0; f < mesh->mNumFaces && ownCorners; ++f) {
            const aiFace& face = mesh->mFaces[f];
            if (face.mNumIndices < 3) continue;
            for (unsigned k = 0; k < face.mNumIndices && ownCorners; ++k) {
                const unsigned v = face.mIndices[k];
                ownCorners = v < mesh->mNumVertices && uses[v]++ == 0;
            }
        }
        for (unsigned v = 0; v < mesh->mNumVertices && ownCorners; ++v) ownCorners = uses[v] == 1;
        place.resize(mesh->mNumVertices);
        size_t places = mesh->mNumVertices;
        if (ownCorners) {
            places = meshopt_generateVertexRemap(place.data(), nullptr, mesh->mNumVertices, mesh->mVertices,
                                                 mesh->mNumVertices, sizeof(aiVector3D));
        } else {
            for (unsigned v = 0; v < mesh->mNumVertices; ++v) place[v] = v;
        }
        // The numbers as read, from the first mesh that welded any on.
        if (places < mesh->mNumVertices && !numbered) {
            mesh_->readNumber.resize(mesh_->VertexCount());
            for (uint32_t v = 0; v < mesh_->VertexCount(); ++v) mesh_->readNumber[v] = v;
            numbered = true;
        }
        mesh_->positions.reserve(mesh_->positions.size() + 3 * places);
        if (numbered) mesh_->readNumber.reserve(mesh_->readNumber.size() + places);
        for (unsigned v = 0, added = 0; v < mesh->mNumVertices; ++v) {
            if (place[v] != added) continue;
            const aiVector3D& p = mesh->mVertices[v];
            mesh_->AddVertex(p.x, p.y, p.z);
            if (numbered) mesh_->readNumber.push_back(static_cast<uint32_t>(readVertices + v));
            ++added;
        }
        readVertices += mesh->mNumVertices;
        const aiMaterial* material =
            mesh->mMaterialIndex < scene_->mNumMaterials ? scene_->mMaterials[mesh->mMaterialIndex] : nullptr;
        const SourceColour materialColour = MaterialColour(material);
        const Texture* texture = mesh->mTextureCoords[0] != nullptr ? MaterialTexture(material) : nullptr;
        const aiColor4D* vertexColours = mesh->mColors[0];
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            const aiFace& face = mesh->mFaces[f];
            if (face.mNumIndices < 3) {
                ++(face.mNumIndices == 2 ? lines : points);
                continue;
            }
            SourceColour colour = materialColour;
            double sum[3] = {0.0, 0.0, 0.0};
            for (unsigned k = 0; k < face.mNumIndices; ++k) {
                const unsigned v = face.mIndices[k];
                if (v >= mesh->mNumVertices) {
                    reason = path_ + ": face " + std::to_string(f + 1) + " of mesh " + std::to_string(m + 1) +
                             " names a vertex that does not exist";
                    return false;
                }
                mesh_->corners.push_back(first + place[v]);
                if (vertexColours != nullptr) {
                    sum[0] += vertexColours[v].r;
                    sum[1] += vertexColours[v].g;
                    sum[2] += vertexColours[v].b;
                }
            }
            if (vertexColours != nullptr) {
                colour.red = sum[0] / face.mNumIndices;
                colour.green = sum[1] / face.mNumIndices;
                colour.blue = sum[2] / face.mNumIndices;
                colour.preferred = -1;
                colour.known = true;
            } else if (texture != nullptr) {
                colour = SampleFace(*texture, mesh, face, materialColour);
            }
            mesh_->EndFace(colour);
        }
    }
    if (lines > 0) mesh_->warnings.push_back(std::to_string(lines) + " line elements skipped");
    if (points > 0) mesh_->warnings.push_back(std::to_string(points) + " point elements skipped");
    return true;
}

}  // namespace

AssetRead ReadAssetFile(const std::string& path, SourceMesh& mesh, std::string& reason) {
    mesh = SourceMesh{};
    // The model file itself first, so that a folder, a device or a file too large
    // gets its own message.
    if (!CheckInputFile(path, reason)) return AssetRead::Failed;

    Assimp::Importer importer;
    auto* files = new CappedAssetFiles;
    importer.SetIOHandler(files);  // the importer owns it
    // Points and lines are counted, not dropped, so that they can be named.
    const unsigned steps = aiProcess_PreTransformVertices | aiProcess_ValidateDataStructure;
    const aiScene* scene = importer.ReadFile(path, steps);
    if (scene == nullptr) {
        std::string text = importer.GetErrorString();
        if (text.find("No suitable reader found") != std::string::npos) return AssetRead::NotAModel;
        while (!text.empty() && (text.back() == '\n' || text.back() == '.' || text.back() == ' ')) text.pop_back();
        reason = path + ": " + (text.empty() ? std::string("cannot be read as a model") : text);
        if (!files->Refusals().empty()) reason += " (" + files->Refusals().front() + ")";
        return AssetRead::Failed;
    }
    Reader reader(path, scene, &mesh);
    if (!reader.Read(reason)) return AssetRead::Failed;
    for (const char* format : {"stl", "ply", "gltf", "glb"}) mesh.trianglesOnly |= LowerExtension(path) == format;
    // FBX names its up and front axes; the mesh comes out in glTF's, as Collada's
    // does from the library's own turn of its up axis.
    int32_t up = -1, upSign = 0, front = -1, frontSign = 0;
    if (ReaderNamed(scene, {"FBX"}) && scene->mMetaData->Get("UpAxis", up) &&
        scene->mMetaData->Get("UpAxisSign", upSign) && scene->mMetaData->Get("FrontAxis", front) &&
        scene->mMetaData->Get("FrontAxisSign", frontSign) && up >= 0 && up <= 2 && front >= 0 && front <= 2 &&
        up != front && (upSign == 1 || upSign == -1) && (frontSign == 1 || frontSign == -1)) {
        const zmdtool::FileAxes axes = {static_cast<zmdtool::Axis>(2 * up + (upSign < 0 ? 1 : 0)),
                                        static_cast<zmdtool::Axis>(2 * front + (frontSign < 0 ? 1 : 0))};
        zmdtool::TurnMeshAxes(mesh, axes, zmdtool::GLTF_AXES);
    }
    for (const std::string& refusal : files->Refusals()) mesh.warnings.push_back(refusal);
    return AssetRead::Read;
}

}  // namespace zmdtool
