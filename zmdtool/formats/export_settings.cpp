/*
 * Scales the model's shared coordinate arrays in place, a polygon's unused slots included, so a
 * second call multiplies on top of the first.
 */
#include "zmdtool/formats/export_settings.h"

#include "model/model.h"

namespace zmdtool {

void ScaleStoredModel(double scale) {
    for (int slot = 0; slot < SLOTS_PER_POLYGON * polygonCount; ++slot) {
        coordX[slot] = static_cast<float>(static_cast<double>(coordX[slot]) * scale);
        coordY[slot] = static_cast<float>(static_cast<double>(coordY[slot]) * scale);
        coordZ[slot] = static_cast<float>(static_cast<double>(coordZ[slot]) * scale);
    }
}

}  // namespace zmdtool
