// Filling the editor's model storage from a short list of polygons in a test.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "model/model.h"
#include "model/model_codec.h"

namespace zmdtool {

struct TestCorner {
    float x, y, z;
};

struct TestPolygon {
    uint8_t count;  // the stored corner count, any byte
    uint8_t colour;
    TestCorner slots[4];  // all four slots of the group
};

inline void FillModel(std::initializer_list<TestPolygon> polygons) {
    model::ClearModel();
    int i = 0;
    for (const TestPolygon& p : polygons) {
        vertexCount[i] = p.count;
        colour[i] = p.colour;
        for (int k = 0; k < SLOTS_PER_POLYGON; ++k) {
            coordX[SLOTS_PER_POLYGON * i + k] = p.slots[k].x;
            coordY[SLOTS_PER_POLYGON * i + k] = p.slots[k].y;
            coordZ[SLOTS_PER_POLYGON * i + k] = p.slots[k].z;
        }
        ++i;
    }
    polygonCount = static_cast<int16_t>(i);
}

// The model in the editor's storage as the bytes of a model file.
inline std::string ModelBytes() {
    const std::vector<uint8_t> bytes = model::EncodeModel();
    return std::string(bytes.begin(), bytes.end());
}

inline uint32_t FloatBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace zmdtool
