#include "zmdtool/cli/tool_commands.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/host_png.h"
#include "display/palette.h"
#include "display/platform.h"
#include "files/terminal_text.h"
#include "model/model.h"
#include "model/model_codec.h"
#include "zmdtool/formats/asset_import.h"
#include "zmdtool/render/frame_pattern.h"
#include "zmdtool/formats/glb_export.h"
#include "zmdtool/formats/gltf_import.h"
#include "zmdtool/formats/host_files.h"
#include "zmdtool/formats/host_reader_cage.h"
#include "zmdtool/formats/source_axes.h"
#include "zmdtool/mesh/model_import.h"
#include "zmdtool/formats/model_report.h"
#include "zmdtool/formats/obj_export.h"
#include "zmdtool/formats/obj_import.h"
#include "zmdtool/render/render_frame.h"
#include "zmdtool/render/render_framing.h"

using display::EncodeRgbPng;
using display::FRAME_BYTES;
using display::LoadColourRamps;
using display::ResetPlatform;
using display::SCREEN_HEIGHT;
using display::SCREEN_WIDTH;
using display::ScreenToRgb;
using files::ReplaceFile;
using model::ClearModel;
using model::DecodeModel;
using model::EncodeModel;
using model::MAX_MODEL_FILE_BYTES;

namespace zmdtool {

namespace {

// Messages and reports name files and carry text from them: their control bytes
// are shown as \xNN (files/terminal_text.h), never sent to the terminal.
void Complain(const std::string& message) {
    std::fprintf(stderr, "zmdtool: %s\n", safetext::TerminalText(message).c_str());
}

void Warn(const std::string& message) {
    std::fprintf(stderr, "zmdtool: warning: %s\n", safetext::TerminalText(message).c_str());
}

// One line of a report on standard output.
void Report(const std::string& line) { std::printf("%s\n", safetext::TerminalText(line).c_str()); }

// Loads the model file at path into storage through the editor's own reader, on
// cleared storage, so that what a short file does not hold reads as zero.
bool LoadModelFacts(const std::string& path, ModelFileFacts& facts) {
    std::string bytes;
    int64_t fileLength = 0;
    std::string error;
    if (!ReadFileBytes(path, MAX_MODEL_FILE_BYTES, bytes, fileLength, error)) {
        Complain(error);
        return false;
    }
    facts.path = path;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    facts.check = model::CheckModelBytes(data, bytes.size(), fileLength);
    ClearModel();
    DecodeModel(data, bytes.size());
    return true;
}

// Warns once for every way the file departs from the format.
void WarnDepartures(const ModelFileFacts& facts) {
    const std::string departures = DescribeDepartures(facts);
    size_t start = 0;
    while (start < departures.size()) {
        const size_t end = departures.find('\n', start);
        Warn(facts.path + ": " + departures.substr(start, end - start));
        start = end + 1;
    }
}

// The material file beside OUT.obj: OUT.mtl (".MTL" for ".OBJ"), else OUT.obj.mtl.
// Blanks in its name become '_', because OBJ readers split "mtllib" lines at blanks.
std::string MaterialPathFor(const std::string& objPath) {
    std::string path = objPath;
    const size_t dot = path.size() >= 4 ? path.size() - 4 : std::string::npos;
    if (dot != std::string::npos && path.compare(dot, 4, ".obj") == 0) {
        path.replace(dot, 4, ".mtl");
    } else if (dot != std::string::npos && path.compare(dot, 4, ".OBJ") == 0) {
        path.replace(dot, 4, ".MTL");
    } else {
        path += ".mtl";
    }
    const size_t slash = path.find_last_of('/');
    for (size_t i = slash == std::string::npos ? 0 : slash + 1; i < path.size(); ++i) {
        if (path[i] == ' ' || path[i] == '\t') path[i] = '_';
    }
    return path;
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int RunInfo(const ToolCommand& command) {
    ModelFileFacts facts;
    if (!LoadModelFacts(command.input, facts)) return 1;
    std::fputs(DescribeModel(facts).c_str(), stdout);
    return 0;
}

bool HasExtension(const std::string& path, const char* extension) {
    const size_t n = std::strlen(extension);
    if (path.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(path[path.size() - n + i])) != extension[i]) return false;
    }
    return true;
}

int WriteGlb(const ToolCommand& command) {
    GlbExport result;
    std::string error;
    if (!BuildGlbExport(PaletteShadow, BaseName(command.input), result, error)) {
        Complain(error + "; nothing written");
        return 1;
    }
    for (const std::string& warning : result.warnings) Warn(warning);
    OutputSet output;
    if (!output.Add(command.output, result.bytes, error)) {
        Complain(error + "; nothing written");
        return 1;
    }
    if (!output.Commit(error)) {
        Complain(error);
        return 1;
    }
    Report(command.output + ": " + Plural(result.polygons, "polygon", "polygons") + ", " +
           Plural(result.triangles, "triangle", "triangles") + ", " +
           Plural(result.materials, "material", "materials"));
    return 0;
}

int RunExport(const ToolCommand& command) {
    ModelFileFacts facts;
    if (!LoadModelFacts(command.input, facts)) return 1;
    WarnDepartures(facts);
    LoadColourRamps();
    // A .glb and a .obj both go out in glTF's axes (+Y up, the front towards +Z),
    // the axes import reads them in by default, so an export imported again gives
    // the same model. An OBJ of another name goes out in the axes stored, as import
    // takes it by its name and reads it in the axes it holds. --flip-y mirrors
    // instead, as it always did.
    if (command.exporting.flipY) {
        FlipStoredModelY();
    } else if (HasExtension(command.output, ".glb") || HasExtension(command.output, ".obj")) {
        zmdtool::TurnStoredModelIntoFileAxes(zmdtool::GLTF_AXES);
    }
    if (command.exporting.scale != 1.0) zmdtool::ScaleStoredModel(command.exporting.scale);
    if (HasExtension(command.output, ".glb")) return WriteGlb(command);
    const std::string mtlPath = MaterialPathFor(command.output);
    ObjExport result;
    BuildObjExport(PaletteShadow, BaseName(mtlPath), BaseName(command.input), result);
    for (const std::string& warning : result.warnings) Warn(warning);

    OutputSet output;
    std::string error;
    if (!output.Add(command.output, result.obj, error) || !output.Add(mtlPath, result.mtl, error)) {
        Complain(error + "; nothing written");
        return 1;
    }
    if (!output.Commit(error)) {
        Complain(error);
        return 1;
    }
    Report(command.output + ": " + Plural(result.faces, "face", "faces") + ", " +
           Plural(result.vertices, "vertex", "vertices") + "; " + mtlPath + ": " +
           Plural(result.materials, "material", "materials"));
    return 0;
}

// The model file at path as read: OBJ through tinyobjloader (every number read back
// exactly as written), glTF through tinygltf (zmdtool's own polygons whole), both
// in process; everything else through the Open Asset Import Library in its cage
// (host_reader_cage.h).
bool ReadSourceModel(const std::string& path, const zmdtool::ReaderLimits& limits, SourceMesh& mesh) {
    std::string error;
    if (HasExtension(path, ".obj")) {
        std::string text;
        if (!ReadInputFile(path, text, error)) {
            Complain(error);
            return false;
        }
        if (!ReadObjText(text, path, mesh, error)) {
            Complain(error + "; nothing written");
            return false;
        }
        return true;
    }
    if (zmdtool::IsGltfPath(path)) {
        if (!zmdtool::ReadGltfFile(path, mesh, error)) {
            Complain(error + (error.rfind("cannot read ", 0) == 0 ? "" : "; nothing written"));
            return false;
        }
        return true;
    }
    switch (zmdtool::ReadAssetFileCaged(path, limits, mesh, error)) {
        case AssetRead::Read: return true;
        case AssetRead::NotAModel: Complain("not a model file zmdtool reads: " + path); return false;
        case AssetRead::Failed:
            Complain(error + (error.rfind("cannot read ", 0) == 0 ? "" : "; nothing written"));
            return false;
    }
    return false;
}

// The shortest decimal that reads back as exactly value.
std::string ExactNumber(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// The size line of an import: the scale every coordinate was multiplied by, and
// the export that gives the model back at the size it was read.
std::string SizeLine(const ImportSettings& settings, const ModelImport& result) {
    std::string line = "size: ";
    if (settings.startViewFit) {
        line += "fitted to the editor's start view, largest extent " + ExactNumber(settings.fit) + "; ";
    } else if (settings.fit > 0.0) {
        line += "largest extent " + ExactNumber(settings.fit) + "; ";
    }
    line += "scale " + ExactNumber(result.scale) + "; \"zmdtool export --scale " + ExactNumber(1.0 / result.scale) +
            "\" gives back the size read";
    return line;
}

std::string Percent(double fraction) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%%", 100.0 * fraction);
    return text;
}

int RunImport(const ToolCommand& command) {
    SourceMesh mesh;
    if (!ReadSourceModel(command.input, command.reader, mesh)) return 1;
    // Into the editor's axes: by the file's own (glTF, and FBX and Collada as their
    // reader leaves them), else with --up, by default y for OBJ (+Y up, the front
    // towards +Z, as Blender and most programs write it, and as the export and the
    // Blender add-on write it) and z for STL and PLY (Blender writes them in its own
    // axes). The other formats stay in the axes they hold without --up. --flip-y
    // mirrors instead, as it always did.
    const bool ownAxes = zmdtool::IsGltfPath(command.input) || HasExtension(command.input, ".fbx") ||
                         HasExtension(command.input, ".dae");
    if (ownAxes && command.upGiven) Warn(command.input + ": the file has axes of its own; --up is not used");
    const bool yUp = HasExtension(command.input, ".obj");
    const bool zUp = HasExtension(command.input, ".stl") || HasExtension(command.input, ".ply");
    if (!command.import.flipY && (ownAxes || yUp || zUp || command.upGiven)) {
        const zmdtool::Axis up = command.upGiven ? command.up : yUp ? zmdtool::Axis::PlusY : zmdtool::Axis::PlusZ;
        zmdtool::TurnIntoEditorAxes(mesh, ownAxes ? zmdtool::GLTF_AXES : zmdtool::AxesWithUp(up));
    }
    LoadColourRamps();
    ModelImport result;
    std::string error;
    if (!BuildModelImport(mesh, command.input, command.import, PaletteShadow, result, error)) {
        Complain(error + "; nothing written");
        return 1;
    }
    for (const std::string& warning : result.warnings) Warn(command.input + ": " + warning);
    const size_t count = result.polygons.size();
    std::string faces = Plural(result.quadrilaterals, "quadrilateral", "quadrilaterals") + ", " +
                        Plural(result.triangles, "triangle", "triangles");
    if (result.largerFaces > 0) {
        faces += ", " + Plural(result.largerFaces, "larger face", "larger faces") + " split into " +
                 Plural(result.splitTriangles, "triangle", "triangles");
    }
    const int32_t budget = command.import.budget;
    if (!StoreImportedModel(result) || (result.overBudget && count > static_cast<size_t>(budget))) {
        Complain(command.input + " gives " + std::to_string(count) + " polygons (" + faces + "); " +
                 (result.overBudget ? "no simplification fits them into the budget of " + std::to_string(budget)
                                    : "a model holds at most " + std::to_string(MAX_POLYGONS)) +
                 "; nothing written");
        return 1;
    }
    if (result.uncoloured > 0) {
        Warn(command.input + ": " + Plural(result.uncoloured, "face has", "faces have") + " no colour; " +
             (result.uncoloured == 1 ? "it gets" : "they get") + " colour " +
             std::to_string(command.import.ramp >= 0 ? 64 * command.import.ramp + DEFAULT_IMPORT_COLOUR % 64
                                                     : DEFAULT_IMPORT_COLOUR));
    }
    std::string reason;
    const std::vector<uint8_t> modelBytes = EncodeModel();
    if (!ReplaceFile(command.output, modelBytes.data(), modelBytes.size(), reason)) {
        Complain(reason + "; nothing written");
        return 1;
    }
    Report(command.input + ": " + faces);
    int32_t quadrilaterals = 0;
    for (const ImportedPolygon& p : result.polygons) quadrilaterals += p.count == 4;
    if (result.joinedTriangles && !result.overBudget) {
        Report("triangles joined in pairs (their planes within " + ExactNumber(command.import.quadAngle) +
               " degrees): " + Plural(static_cast<int64_t>(count), "polygon", "polygons") + " (" +
               Plural(quadrilaterals, "quadrilateral", "quadrilaterals") + ", " +
               Plural(static_cast<int64_t>(count) - quadrilaterals, "triangle", "triangles") + ")");
    }
    if (result.overBudget) {
        const int32_t quads = quadrilaterals;
        std::string line =
            "budget " + std::to_string(budget) + ": " + Plural(result.trianglesIn, "triangle", "triangles") + " in";
        if (result.trianglesOut != result.trianglesIn) {
            line +=
                ", simplified to " + std::to_string(result.trianglesOut) +
                (result.coarse ? " (the careful simplifier stopped above the budget; the coarse one finished)" : "");
        }
        line += ", " + Plural(static_cast<int64_t>(count), "polygon", "polygons") + " out (" +
                Plural(quads, "quadrilateral", "quadrilaterals") + ", " +
                Plural(static_cast<int64_t>(count) - quads, "triangle", "triangles") + "); simplification error " +
                Percent(result.error) + " of the model's size";
        Report(line);
    }
    // The size line when the import changed the size read.
    if (command.import.fit > 0.0 || result.scale != 1.0) Report(SizeLine(command.import, result));
    Report(command.output + ": " + std::to_string(count) + " polygons, " + std::to_string(2 + 50 * count) + " bytes");
    return 0;
}

// The frame in the FrameBuffer as the screen shows it, through the DAC, each pixel
// a scale x scale block.
std::vector<uint8_t> FrameToRgb(int32_t scale) {
    CopyFrame(VideoMemory, FrameBuffer);
    std::vector<uint8_t> screen(static_cast<size_t>(FRAME_BYTES) * 3);
    ScreenToRgb(screen.data());
    const size_t width = static_cast<size_t>(SCREEN_WIDTH) * scale;
    std::vector<uint8_t> rgb(width * SCREEN_HEIGHT * scale * 3);
    for (size_t y = 0; y < static_cast<size_t>(SCREEN_HEIGHT) * scale; ++y) {
        for (size_t x = 0; x < width; ++x) {
            std::memcpy(&rgb[(y * width + x) * 3], &screen[((y / scale) * SCREEN_WIDTH + x / scale) * 3], 3);
        }
    }
    return rgb;
}

bool StageFrame(OutputSet& output, const std::string& path, const RenderSettings& settings, float yaw,
                std::string& reason) {
    RenderModelFrame(settings, yaw);
    const std::vector<uint8_t> rgb = FrameToRgb(settings.scale);
    std::vector<uint8_t> png;
    std::string why;
    if (!EncodeRgbPng(rgb.data(), SCREEN_WIDTH * settings.scale, SCREEN_HEIGHT * settings.scale, png, why)) {
        reason = "cannot write " + path + ": " + why;
        return false;
    }
    return output.Add(path, png.data(), png.size(), reason);
}

int RunRender(const ToolCommand& command) {
    ModelFileFacts facts;
    if (!LoadModelFacts(command.input, facts)) return 1;
    WarnDepartures(facts);
    // The palette reaches the picture through the DAC, as on the editor's screen.
    ResetPlatform();
    LoadColourRamps();
    RenderSettings settings = command.render;
    if (!settings.distanceGiven) FrameWholeModel(settings);
    OutputSet output;
    std::string error;
    const int32_t frames = settings.turntableFrames > 0 ? settings.turntableFrames : 1;
    for (int32_t k = 0; k < frames; ++k) {
        const bool turntable = settings.turntableFrames > 0;
        const std::string path = turntable ? ExpandFramePattern(command.output, k) : command.output;
        if (!StageFrame(output, path, settings, turntable ? TurntableYaw(settings, k) : settings.yaw, error)) {
            Complain(error + "; nothing written");
            return 1;
        }
    }
    if (!output.Commit(error)) {
        Complain(error);
        return 1;
    }
    if (settings.turntableFrames > 0) {
        Report(std::to_string(frames) + " frames: " + ExpandFramePattern(command.output, 0) + " .. " +
               ExpandFramePattern(command.output, frames - 1));
    } else {
        Report(command.output + ": " + std::to_string(SCREEN_WIDTH * settings.scale) + " x " +
               std::to_string(SCREEN_HEIGHT * settings.scale));
    }
    return 0;
}

}  // namespace

int RunToolCommand(const ToolCommand& command) {
    switch (command.verb) {
        case ToolVerb::Info: return RunInfo(command);
        case ToolVerb::Export: return RunExport(command);
        case ToolVerb::Import: return RunImport(command);
        case ToolVerb::Render: return RunRender(command);
        case ToolVerb::Help:
        case ToolVerb::Version: break;
    }
    return 0;
}

}  // namespace zmdtool
