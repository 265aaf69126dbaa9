#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "zmdtool/mesh/triangulate.h"

using zmdtool::FacePoint;
using zmdtool::TriangulateFace;

namespace {

// Twice the signed area in the XY plane.
double Area2(const FacePoint& a, const FacePoint& b, const FacePoint& c) {
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// True when p lies strictly inside triangle a, b, c (counter-clockwise).
bool StrictlyInside(const FacePoint& p, const FacePoint& a, const FacePoint& b, const FacePoint& c) {
    return Area2(a, b, p) > 0 && Area2(b, c, p) > 0 && Area2(c, a, p) > 0;
}

// Concave faces in the plane z = 5, where a fan from the first corner would cover
// ground outside the face; the star runs clockwise seen from +Z, the others the
// other way.
TEST(Triangulate, ConcaveFacesAreCoveredExactlyByTrianglesOfTheirOwnWinding) {
    const std::vector<std::vector<FacePoint>> faces = {
        // An L.
        {{0, 0, 5}, {4, 0, 5}, {4, 1, 5}, {1, 1, 5}, {1, 4, 5}, {0, 4, 5}},
        // A comb with three teeth, its first corner at the foot of a notch.
        {{2, 3, 5},
         {1, 3, 5},
         {1, 0, 5},
         {6, 0, 5},
         {6, 3, 5},
         {5, 3, 5},
         {5, 1, 5},
         {4, 1, 5},
         {4, 3, 5},
         {3, 3, 5},
         {3, 1, 5},
         {2, 1, 5}},
        // An arrow head: the reflex corner first.
        {{2, 1, 5}, {4, 4, 5}, {2, 3, 5}, {0, 4, 5}},
        // A star of five points.
        {{0, 3, 5},
         {1, 1, 5},
         {3, 1, 5},
         {1.5, -0.5, 5},
         {2, -3, 5},
         {0, -1.5, 5},
         {-2, -3, 5},
         {-1.5, -0.5, 5},
         {-3, 1, 5},
         {-1, 1, 5}},
    };
    for (size_t f = 0; f < faces.size(); ++f) {
        const std::vector<FacePoint>& face = faces[f];
        std::vector<std::array<int, 3>> triangles;
        TriangulateFace(face, triangles);
        ASSERT_EQ(triangles.size(), face.size() - 2) << "face " << f;
        double faceArea = 0.0;
        for (size_t k = 1; k + 1 < face.size(); ++k) faceArea += Area2(face[0], face[k], face[k + 1]);
        double covered = 0.0;
        for (const auto& t : triangles) {
            const double area = Area2(face[t[0]], face[t[1]], face[t[2]]);
            EXPECT_GT(area * faceArea, 0.0)
                << "face " << f << ": a triangle against the face's winding or without area";
            covered += area;
            // No corner of the face lies inside a triangle: no triangle reaches outside.
            for (const FacePoint& p : face) EXPECT_FALSE(StrictlyInside(p, face[t[0]], face[t[1]], face[t[2]])) << f;
        }
        EXPECT_NEAR(covered, faceArea, 1e-9) << "face " << f;
        EXPECT_EQ(faceArea < 0.0, f == 3);
    }
}

TEST(Triangulate, AFaceWithAHoleCutOpenToItsOutlineLeavesTheHoleOpen) {
    // A square of side 4 with a square hole of side 2, joined by a cut from corner
    // (0, 0) to (1, 1) that the face runs along twice.
    const std::vector<FacePoint> face = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0},
                                         {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}, {1, 1, 0}};
    std::vector<std::array<int, 3>> triangles;
    EXPECT_TRUE(TriangulateFace(face, triangles));
    double covered = 0.0;
    for (const auto& t : triangles) {
        const double area = Area2(face[t[0]], face[t[1]], face[t[2]]);
        EXPECT_GE(area, 0.0);
        covered += area;
        EXPECT_FALSE(StrictlyInside({2, 2, 0}, face[t[0]], face[t[1]], face[t[2]]));
    }
    EXPECT_NEAR(covered, 2.0 * 12.0, 1e-9);
}

TEST(Triangulate, AConvexFaceBecomesTheFanFromItsFirstCornerInAnyPlane) {
    // A regular hexagon in a tilted plane, wound clockwise seen from +Z.
    std::vector<FacePoint> face;
    for (int k = 0; k < 6; ++k) {
        const double a = -k * 3.14159265358979 / 3.0;
        face.push_back({std::cos(a), std::sin(a), 0.5 * std::cos(a) + 2.0});
    }
    std::vector<std::array<int, 3>> triangles;
    TriangulateFace(face, triangles);
    const std::vector<std::array<int, 3>> fan = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}};
    EXPECT_EQ(triangles, fan);
}

}  // namespace
