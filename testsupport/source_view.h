// An independent view of a model file for tests and pictures: the file read by
// the Open Asset Import Library straight into triangles (its own triangulation),
// fitted (centred, largest extent SIZE) and mirrored in Y as the tests ask, then
// projected with the editor's camera formulas (eye backed off from the origin
// along the view, focal length 200, screen centre 160, 100) and filled pixel by
// pixel: a silhouette mask, or a shaded picture with a depth buffer. Nothing of
// zmdtool's import or of the editor's rasterizer is used.
#pragma once
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <assimp/Importer.hpp>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace source_view {

using Point = std::array<double, 3>;
using Triangle = std::array<Point, 3>;

struct Orbit {
    double yaw = 0.0, pitch = 0.0, distance = 300.0;  // degrees, world units
};

constexpr int WIDTH = 320;
constexpr int HEIGHT = 200;

// The triangles of the file, fitted to size (0: as they are) and mirrored in Y
// when flipY. Empty when the file cannot be read.
inline std::vector<Triangle> LoadTriangles(const std::string& path, double size, bool flipY) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate | aiProcess_PreTransformVertices);
    std::vector<Triangle> triangles;
    if (scene == nullptr) return triangles;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            const aiFace& face = mesh->mFaces[f];
            if (face.mNumIndices != 3) continue;
            Triangle t;
            for (int k = 0; k < 3; ++k) {
                const aiVector3D& v = mesh->mVertices[face.mIndices[k]];
                t[k] = {v.x, v.y, v.z};
            }
            triangles.push_back(t);
        }
    }
    if (size > 0.0 && !triangles.empty()) {
        Point low = triangles[0][0], high = triangles[0][0];
        for (const Triangle& t : triangles)
            for (const Point& p : t)
                for (int a = 0; a < 3; ++a) low[a] = std::min(low[a], p[a]), high[a] = std::max(high[a], p[a]);
        const double extent = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
        for (Triangle& t : triangles)
            for (Point& p : t)
                for (int a = 0; a < 3; ++a) p[a] = (p[a] - (low[a] + high[a]) / 2.0) * size / extent;
    }
    if (flipY)
        for (Triangle& t : triangles)
            for (Point& p : t) p[1] = -p[1];
    return triangles;
}

// Camera space (right, down, depth) of a world point for the camera looking at
// the origin.
inline Point ToCamera(const Orbit& camera, const Point& p) {
    const double yaw = camera.yaw * 3.14159265358979323846 / 180.0;
    const double pitch = camera.pitch * 3.14159265358979323846 / 180.0;
    const Point right = {std::cos(yaw), 0.0, std::sin(yaw)};
    const Point down = {std::sin(yaw) * std::sin(pitch), std::cos(pitch), -std::cos(yaw) * std::sin(pitch)};
    const Point forward = {-std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
    const Point q = {p[0] + camera.distance * forward[0], p[1] + camera.distance * forward[1],
                     p[2] + camera.distance * forward[2]};
    return {q[0] * right[0] + q[1] * right[1] + q[2] * right[2], q[0] * down[0] + q[1] * down[1] + q[2] * down[2],
            q[0] * forward[0] + q[1] * forward[1] + q[2] * forward[2]};
}

// Calls fill(x, y, depth) for every pixel centre of the view window (columns
// 35..285, rows 10..190) inside the projected triangle; triangles with a corner
// nearer than depth 1 are left out.
template <typename Fill>
void FillTriangle(const Orbit& camera, const Triangle& t, Fill fill) {
    double sx[3], sy[3], depth[3];
    for (int k = 0; k < 3; ++k) {
        const Point c = ToCamera(camera, t[k]);
        if (c[2] < 1.0) return;
        sx[k] = 160.0 + 200.0 * c[0] / c[2];
        sy[k] = 100.0 + 200.0 * c[1] / c[2];
        depth[k] = c[2];
    }
    const double area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sy[1] - sy[0]) * (sx[2] - sx[0]);
    if (area == 0.0 || !std::isfinite(area)) return;
    const int x0 = std::max(35, static_cast<int>(std::floor(std::min({sx[0], sx[1], sx[2]}))));
    const int x1 = std::min(285, static_cast<int>(std::ceil(std::max({sx[0], sx[1], sx[2]}))));
    const int y0 = std::max(10, static_cast<int>(std::floor(std::min({sy[0], sy[1], sy[2]}))));
    const int y1 = std::min(190, static_cast<int>(std::ceil(std::max({sy[0], sy[1], sy[2]}))));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double px = x, py = y;
            double w[3];
            for (int k = 0; k < 3; ++k) {
                const int a = (k + 1) % 3, b = (k + 2) % 3;
                w[k] = ((sx[b] - sx[a]) * (py - sy[a]) - (sy[b] - sy[a]) * (px - sx[a])) / area;
            }
            if (w[0] < 0 || w[1] < 0 || w[2] < 0) continue;
            fill(x, y, w[0] * depth[0] + w[1] * depth[1] + w[2] * depth[2]);
        }
    }
}

// 320 x 200 bytes, 1 where the model covers the pixel.
inline std::vector<uint8_t> Silhouette(const std::vector<Triangle>& triangles, const Orbit& camera) {
    std::vector<uint8_t> mask(WIDTH * HEIGHT, 0);
    for (const Triangle& t : triangles) FillTriangle(camera, t, [&](int x, int y, double) { mask[y * WIDTH + x] = 1; });
    return mask;
}

// A picture of 320 x 200 RGB pixels: every triangle in one grey, lit by its
// normal from light (towards the light), nearest triangle on top.
inline std::vector<uint8_t> Shaded(const std::vector<Triangle>& triangles, const Orbit& camera, Point light) {
    std::vector<uint8_t> rgb(WIDTH * HEIGHT * 3, 0);
    std::vector<double> nearest(WIDTH * HEIGHT, INFINITY);
    const double length = std::sqrt(light[0] * light[0] + light[1] * light[1] + light[2] * light[2]);
    for (double& l : light) l /= length;
    for (const Triangle& t : triangles) {
        const Point e1 = {t[1][0] - t[0][0], t[1][1] - t[0][1], t[1][2] - t[0][2]};
        const Point e2 = {t[2][0] - t[0][0], t[2][1] - t[0][1], t[2][2] - t[0][2]};
        Point n = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const double nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (!(nl > 0.0)) continue;
        const double facing = std::fabs(n[0] * light[0] + n[1] * light[1] + n[2] * light[2]) / nl;
        const uint8_t grey = static_cast<uint8_t>(std::lround(255.0 * (0.3 + 0.7 * facing)));
        FillTriangle(camera, t, [&](int x, int y, double depth) {
            if (depth >= nearest[y * WIDTH + x]) return;
            nearest[y * WIDTH + x] = depth;
            for (int c = 0; c < 3; ++c) rgb[(y * WIDTH + x) * 3 + c] = grey;
        });
    }
    return rgb;
}

}  // namespace source_view
