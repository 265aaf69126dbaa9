/*
 * Defines the model's global arrays and the reset that zeroes the count and every slot, the spare
 * pending group included, so no earlier polygon or placed corner survives.
 */
#include "model/model.h"

#include <cstring>

int16_t polygonCount = 0;
float coordX[model::MODEL_SLOTS];
float coordY[model::MODEL_SLOTS];
float coordZ[model::MODEL_SLOTS];
uint8_t vertexCount[model::MODEL_GROUPS];
uint8_t colour[model::MODEL_GROUPS];

namespace model {

void ClearModel() {
    polygonCount = 0;
    std::memset(coordX, 0, sizeof coordX);
    std::memset(coordY, 0, sizeof coordY);
    std::memset(coordZ, 0, sizeof coordZ);
    std::memset(vertexCount, 0, sizeof vertexCount);
    std::memset(colour, 0, sizeof colour);
}

}  // namespace model
