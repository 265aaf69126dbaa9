// How the model is written for other tools.
#pragma once

struct ExportSettings {
    bool flipY = false;  // negate Y and reverse the corners, for tools with +Y up
};
