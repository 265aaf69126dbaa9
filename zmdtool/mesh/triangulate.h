// Triangles of a flat face of any number of corners, concave faces included, by
// ear clipping in the face's own plane (the plane of its Newell normal).
#pragma once
#include <array>
#include <vector>

namespace zmdtool {

using FacePoint = std::array<double, 3>;

// Faces of more corners than this are taken as a fan: ear clipping costs up to the
// cube of the corner count.
constexpr int LARGEST_EAR_CLIPPED_FACE = 1000;

// Appends to triangles the corner numbers (into points) of triangles that cover the
// face, each in the face's winding. A face of n corners gives n - 2 triangles. For a
// face that crosses itself or has no area, where no true ear is left, the remaining
// corners are taken as a fan; so is a face above LARGEST_EAR_CLIPPED_FACE corners.
// Returns false when a fan was taken.
bool TriangulateFace(const std::vector<FacePoint>& points, std::vector<std::array<int, 3>>& triangles);

// The Newell normal of a closed polygon: its direction follows the winding by the
// right-hand rule and its length is twice the polygon's area.
FacePoint NewellNormal(const FacePoint* points, int count);

}  // namespace zmdtool
