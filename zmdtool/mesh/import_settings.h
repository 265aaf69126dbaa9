// How an import turns a source mesh into a model: scale or fit, axes, colours,
// the polygon budget, shading and drawing order. The command line fills it in.
#pragma once
#include <cstdint>

namespace zmdtool {

enum class PolygonOrder { AsRead, BackToFront };

constexpr int32_t DEFAULT_BUDGET = 1000;  // the most polygons a model holds

// The largest extent of a model imported without --scale or --fit. At the
// editor's start view (the eye 300 in front of the origin, focal length 200) the
// sample ship (samples/VOIDSKIFF.ZMD, 241 long) spans 219 of the frame's 320
// columns; fitted to this size it spans 198, Blender's monkey 170. A cube's near
// face, nearer the eye, spans 233 columns and the whole height of the view.
constexpr double START_VIEW_FIT = 220.0;
// Triangles of formats that hold nothing else join in pairs up to this angle
// between their planes, degrees.
constexpr double DEFAULT_QUAD_ANGLE = 10.0;

struct ImportSettings {
    double scale = 1.0;               // every coordinate is multiplied by it, > 0
    bool centre = false;              // move the centre of the bounding box to the origin first
    double fit = 0.0;                 // > 0: centre, and scale so that the largest extent is fit
    bool startViewFit = false;        // fit is the size for the editor's start view, not asked for
    bool flipY = false;               // negate Y and reverse the corners (general tools have +Y up, the editor +Y down)
    int16_t colour = -1;              // 0..255 for every polygon; -1 takes colours from the model
    int16_t ramp = -1;                // 0..3: every colour goes to the nearest shade of this ramp
    int32_t budget = DEFAULT_BUDGET;  // 1..1000: more polygons are simplified to fit
    double quadAngle = DEFAULT_QUAD_ANGLE;  // triangles within it of one plane join, degrees
    bool shade = false;                     // bake flat lighting into the shade of each polygon
    double light[3] = {-1.0, -3.0, -2.0};   // towards the light, in the editor's axes (+Y down, +Z away)
    PolygonOrder order = PolygonOrder::AsRead;
    float viewYaw = 0.0f;  // the view direction that back-to-front sorts along, degrees
    float viewPitch = 0.0f;
};

}  // namespace zmdtool
