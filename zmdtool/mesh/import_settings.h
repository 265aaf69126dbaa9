// How an import turns a source mesh into a model: scale or fit, axes, colours,
// the polygon budget, shading and drawing order. The command line fills it in.
#pragma once
#include <cstdint>

enum class PolygonOrder { AsRead, BackToFront };

constexpr int32_t DEFAULT_BUDGET = 1000;  // the most polygons a model holds

struct ImportSettings {
    double scale = 1.0;               // every coordinate is multiplied by it, > 0
    bool centre = false;              // move the centre of the bounding box to the origin first
    double fit = 0.0;                 // > 0: centre, and scale so that the largest extent is fit
    bool flipY = false;               // negate Y and reverse the corners (general tools have +Y up, the editor +Y down)
    int16_t colour = -1;              // 0..255 for every polygon; -1 takes colours from the model
    int16_t ramp = -1;                // 0..3: every colour goes to the nearest shade of this ramp
    int32_t budget = DEFAULT_BUDGET;  // 1..1000: more polygons are simplified to fit
    bool shade = false;               // bake flat lighting into the shade of each polygon
    double light[3] = {-1.0, -3.0, -2.0};  // towards the light, in the editor's axes (+Y down, +Z away)
    PolygonOrder order = PolygonOrder::AsRead;
    float viewYaw = 0.0f;  // the view direction that back-to-front sorts along, degrees
    float viewPitch = 0.0f;
};
