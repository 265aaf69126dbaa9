// The command line of zmdtool: one verb, its file arguments and its options.
//
// Options may stand anywhere after the verb, as "--name value" or "--name=value";
// "--" ends them. Every number is checked in full (no trailing characters, finite,
// inside its range); a bad command line yields false and a one-line message that
// names the option and what it needs. Nothing is read or written here.
#pragma once
#include <cstdint>
#include <string>

#include "view3d/camera.h"

enum class ToolVerb { Help, Version, Info, Export, Import, Render };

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

struct ExportSettings {
    bool flipY = false;  // negate Y and reverse the corners, for tools with +Y up
};

// The camera of a render, with the editor's start-up values as defaults.
struct RenderSettings {
    float yaw = 0.0f;             // degrees
    float pitch = 0.0f;           // degrees
    float distance = 300.0f;      // eye to origin, >= 0
    bool distanceGiven = false;   // false: the nearest distance that shows the whole model
    Vec3f origin;                 // the point the camera looks at
    bool originGiven = false;     // false with no distance either: the centre of the model
    int16_t backgroundIndex = 0;  // the editor's background choice, 0..4
    int32_t scale = 1;            // pixels of the PNG per frame pixel, 1..16
    int32_t turntableFrames = 0;  // 0: one frame; N: N frames around the model
};

struct ToolCommand {
    ToolVerb verb = ToolVerb::Help;
    std::string input;
    std::string output;  // for a turntable, the frame-name pattern
    ImportSettings import;
    ExportSettings exporting;
    RenderSettings render;
};

constexpr int32_t MAX_RENDER_SCALE = 16;
constexpr int32_t MAX_TURNTABLE_FRAMES = 3600;

// The usage text printed for --help and after a bad command line.
extern const char USAGE_TEXT[];

// Reads argv[1] .. argv[argc - 1] into command. Returns false with a message in error
// when the command line cannot be used.
bool ParseCommandLine(int argc, const char* const* argv, ToolCommand* command, std::string* error);

// Reads text as a finite decimal number, all of it (a leading '+' is allowed).
bool ParseDecimal(const std::string& text, double* value);
