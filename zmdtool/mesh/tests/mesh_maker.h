// OBJ texts of generated test shapes: a sphere of many triangles and a flat grid,
// and the check of a grid whose triangles were joined again.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "zmdtool/mesh/model_import.h"

namespace zmdtool {

// A closed sphere of the given radius, outward faces counter-clockwise: rings x
// segments, triangles only (2 segments (rings - 1) of them).
inline std::string SphereObj(int rings, int segments, double radius) {
    std::string text = "v 0 " + std::to_string(radius) + " 0\n";
    for (int r = 1; r < rings; ++r) {
        const double theta = 3.14159265358979323846 * r / rings;
        for (int s = 0; s < segments; ++s) {
            const double phi = 2.0 * 3.14159265358979323846 * s / segments;
            char line[128];
            std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", radius * std::sin(theta) * std::cos(phi),
                          radius * std::cos(theta), radius * std::sin(theta) * std::sin(phi));
            text += line;
        }
    }
    text += "v 0 " + std::to_string(-radius) + " 0\n";
    auto at = [&](int r, int s) { return 2 + (r - 1) * segments + (s % segments); };
    const int bottom = 2 + (rings - 1) * segments;
    auto face = [&](int a, int b, int c) {
        text += "f " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + "\n";
    };
    for (int s = 0; s < segments; ++s) face(1, at(1, s + 1), at(1, s));
    for (int r = 1; r + 1 < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            face(at(r, s), at(r, s + 1), at(r + 1, s));
            face(at(r, s + 1), at(r + 1, s + 1), at(r + 1, s));
        }
    }
    for (int s = 0; s < segments; ++s) face(bottom, at(rings - 1, s), at(rings - 1, s + 1));
    return text;
}

// A flat square grid of n x n cells of size 1 in the plane z = 0, each cell given
// as two triangles.
inline std::string GridObj(int n) {
    std::string text;
    for (int y = 0; y <= n; ++y) {
        for (int x = 0; x <= n; ++x) text += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
    }
    auto at = [&](int x, int y) { return std::to_string(1 + y * (n + 1) + x); };
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            text += "f " + at(x, y) + " " + at(x + 1, y) + " " + at(x + 1, y + 1) + "\n";
            text += "f " + at(x, y) + " " + at(x + 1, y + 1) + " " + at(x, y + 1) + "\n";
        }
    }
    return text;
}

// The polygons of a GridObj whose triangles were joined in pairs: each a unit
// square, its corners in the winding of its triangles (counter-clockwise).
inline void ExpectGridCellsJoined(const std::vector<ImportedPolygon>& polygons) {
    for (const ImportedPolygon& p : polygons) {
        ASSERT_EQ(p.count, 4);
        double area = 0.0;  // twice the signed area
        for (int k = 0; k < 4; ++k) area += p.x[k] * p.y[(k + 1) % 4] - p.x[(k + 1) % 4] * p.y[k];
        EXPECT_EQ(area, 2.0);
    }
}

}  // namespace zmdtool
