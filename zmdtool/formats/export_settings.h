// How the model is written for other tools, and the change to the stored model
// that the writing asks for.
#pragma once

namespace zmdtool {

struct ExportSettings {
    bool flipY = false;  // negate Y and reverse the corners, for tools with +Y up
    double scale = 1.0;  // every coordinate is multiplied by it on the way out, > 0
};

// Multiplies every slot of every stored polygon by scale (in double, rounded
// once to float). A coordinate that leaves the range of float becomes infinite,
// and the writers leave its polygon out with a warning.
void ScaleStoredModel(double scale);

}  // namespace zmdtool
