// Shared set-up of the editor tests: a model whose every slot holds a distinct
// recognisable value (so a write to the wrong slot shows), the start-up editor
// state, a fresh camera with its eye placed as in the first frame, and the platform
// at power-on (empty key buffer, status byte 0).
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "display/input.h"
#include "display/platform.h"
#include "editor/core/commands.h"
#include "editor/core/editor_state.h"
#include "model/model.h"
#include "view3d/camera.h"

namespace facetine {

// A polygon as a test writes it: all four slots (unused ones included), count, colour.
struct TestPolygon {
    std::array<view3d::Vec3f, 4> corner;
    uint8_t count;
    uint8_t colour;
};

// Bit-exact copy of the whole storage, the spare group included.
struct ModelSnapshot {
    int16_t count;
    std::array<float, model::MODEL_SLOTS> x, y, z;
    std::array<uint8_t, model::MODEL_GROUPS> vertices, colours;

    static ModelSnapshot Take() {
        ModelSnapshot s;
        s.count = polygonCount;
        std::memcpy(s.x.data(), coordX, sizeof coordX);
        std::memcpy(s.y.data(), coordY, sizeof coordY);
        std::memcpy(s.z.data(), coordZ, sizeof coordZ);
        std::memcpy(s.vertices.data(), vertexCount, sizeof vertexCount);
        std::memcpy(s.colours.data(), colour, sizeof colour);
        return s;
    }
    TestPolygon Group(int g) const {
        TestPolygon p;
        for (int k = 0; k < 4; ++k) p.corner[k] = view3d::Vec3f{x[4 * g + k], y[4 * g + k], z[4 * g + k]};
        p.count = vertices[g];
        p.colour = colours[g];
        return p;
    }
    bool operator==(const ModelSnapshot& o) const {
        return count == o.count && std::memcmp(x.data(), o.x.data(), sizeof coordX) == 0 &&
               std::memcmp(y.data(), o.y.data(), sizeof coordY) == 0 &&
               std::memcmp(z.data(), o.z.data(), sizeof coordZ) == 0 && vertices == o.vertices && colours == o.colours;
    }
};

inline bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
inline bool SameBits(const view3d::Vec3f& a, const view3d::Vec3f& b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

}  // namespace facetine

// Beside EditorState, in the global namespace, so that argument lookup finds it from
// the test macros.
inline bool operator==(const EditorState& a, const EditorState& b) {
    using facetine::SameBits;
    return SameBits(a.cursorPos, b.cursorPos) && SameBits(a.previousCursorPos, b.previousCursorPos) &&
           a.cursorStep == b.cursorStep && a.cursorColour == b.cursorColour &&
           a.cursorColourMode == b.cursorColourMode && a.pointerX == b.pointerX && a.pointerY == b.pointerY &&
           SameBits(a.cameraOrigin, b.cameraOrigin) && SameBits(a.cameraDistance, b.cameraDistance) &&
           a.selectedPolygon == b.selectedPolygon && a.selectedVertexPolygon == b.selectedVertexPolygon &&
           a.selectedVertexIndex == b.selectedVertexIndex && a.pendingCount == b.pendingCount &&
           a.backgroundIndex == b.backgroundIndex && a.keyListShown == b.keyListShown && a.lastKey == b.lastKey;
}

namespace facetine {

inline bool operator==(const TestPolygon& a, const TestPolygon& b) {
    for (int k = 0; k < 4; ++k)
        if (!SameBits(a.corner[k], b.corner[k])) return false;
    return a.count == b.count && a.colour == b.colour;
}

}  // namespace facetine

// Beside Vec3f in its namespace, so that argument lookup finds it from the test macros.
namespace view3d {

inline std::ostream& operator<<(std::ostream& out, const Vec3f& p) {
    return out << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

}  // namespace view3d

namespace facetine {

inline std::ostream& operator<<(std::ostream& out, const TestPolygon& p) {
    out << "{";
    for (const view3d::Vec3f& c : p.corner) out << c << " ";
    return out << "count " << int(p.count) << " colour " << int(p.colour) << "}";
}

// The value every slot holds before a test writes it: distinct per slot and axis.
inline view3d::Vec3f Filler(int slot) { return view3d::Vec3f{9000.0f + slot, -9000.0f - slot, 0.5f + slot}; }

inline void WriteGroup(int group, const TestPolygon& p) {
    for (int k = 0; k < 4; ++k) {
        coordX[4 * group + k] = p.corner[k].x;
        coordY[4 * group + k] = p.corner[k].y;
        coordZ[4 * group + k] = p.corner[k].z;
    }
    vertexCount[group] = p.count;
    colour[group] = p.colour;
}

inline TestPolygon ReadGroup(int group) { return ModelSnapshot::Take().Group(group); }

// Replaces the model by these polygons; the slots after them keep their filler.
inline void SetModel(std::initializer_list<TestPolygon> polygons) {
    int i = 0;
    for (const TestPolygon& p : polygons) WriteGroup(i++, p);
    polygonCount = static_cast<int16_t>(i);
}

// Polygon i of a model filled with `count` triangles that differ from one another.
inline TestPolygon NumberedTriangle(int i) {
    const float f = static_cast<float>(i);
    return TestPolygon{{view3d::Vec3f{f, 0, 0}, view3d::Vec3f{f, 1, 0}, view3d::Vec3f{f, 0, 1}, view3d::Vec3f{f, 7, 7}},
                       3,
                       static_cast<uint8_t>(1 + i % 62)};
}

inline void FillWithTriangles(int count) {
    for (int i = 0; i < count; ++i) WriteGroup(i, NumberedTriangle(i));
    polygonCount = static_cast<int16_t>(count);
}

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }

    // Back to the start of a test; table-driven tests call it for every case.
    void Reset() {
        model::ClearModel();
        for (int s = 0; s < model::MODEL_SLOTS; ++s) {
            const view3d::Vec3f f = Filler(s);
            coordX[s] = f.x;
            coordY[s] = f.y;
            coordZ[s] = f.z;
        }
        for (int g = 0; g < model::MODEL_GROUPS; ++g) {
            vertexCount[g] = static_cast<uint8_t>(200 + g % 50);
            colour[g] = static_cast<uint8_t>(g % 251);
        }
        editor = EditorState{};
        camera = Camera{};
        InitCameraConstants();
        camera.nearDistance = 1.0f;
        PlaceEye();
        display::ResetPlatform();
    }

    // Puts the eye where the frame loop puts it before any drawing or picking.
    static void PlaceEye() {
        camera.cameraPosition = editor.cameraOrigin;
        MoveCameraAlongView(-editor.cameraDistance);
    }

    // Runs a command the way a key press does: the cursor is remembered before
    // the command and the selection follows the cursor afterwards.
    template <typename Command>
    static void Press(Command command) {
        editor.previousCursorPos = editor.cursorPos;
        command();
        FollowCursor();
    }
};

}  // namespace facetine
