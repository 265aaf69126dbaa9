// The OBJ reader of zmdtool on arbitrary text: the input up to its first NUL is
// the OBJ file, the rest its material file "m.mtl" beside it; the first byte
// picks the import settings. Every "/" and "\" of an "mtllib" line becomes "_",
// so no material file outside the scratch folder is read. Besides the sanitizers:
// a file is read or refused with a message; the polygons read have 3 or 4 finite
// corners; a model over the budget is fitted to it (or left whole when nothing fits);
// up to 1000 of them go into the model; exported again as OBJ and MTL
// and read back, they are the same polygons, corners and colours bit for bit.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "display/palette.h"
#include "model/model.h"
#include "fuzz/fuzz_support.h"
#include "zmdtool/formats/obj_export.h"
#include "zmdtool/formats/obj_import.h"

using display::LoadColourRamps;
using zmdtool::BuildObjExport;
using zmdtool::ImportedPolygon;
using zmdtool::ImportObjText;
using zmdtool::ImportSettings;
using zmdtool::ModelImport;
using zmdtool::ObjExport;
using zmdtool::PolygonOrder;
using zmdtool::StoreImportedModel;

namespace {

// The text with every "mtllib" line kept to names inside the current folder.
std::string KeepMaterialsHere(std::string text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const size_t word = text.find_first_not_of(" \t", start);
        if (word < end && text.compare(word, 6, "mtllib") == 0)
            for (size_t i = word; i < end; ++i)
                if (text[i] == '/' || text[i] == '\\') text[i] = '_';
        start = end + 1;
    }
    return text;
}

bool SamePolygon(const ImportedPolygon& a, const ImportedPolygon& b) {
    if (a.count != b.count || a.colour != b.colour) return false;
    for (int k = 0; k < a.count; ++k)
        if (std::memcmp(&a.x[k], &b.x[k], 4) != 0 || std::memcmp(&a.y[k], &b.y[k], 4) != 0 ||
            std::memcmp(&a.z[k], &b.z[k], 4) != 0)
            return false;
    return true;
}

const double SCALES[] = {1.0, 0.5, 1000.0, 1e-30, 1e30, 3.0};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnterScratchFolder("obj");
    LoadColourRamps();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t choice = data[0];
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t nul = rest.find('\0');
    const std::string obj = KeepMaterialsHere(rest.substr(0, nul));
    fuzzsupport::WriteWholeFile("m.mtl", nul == std::string::npos ? std::string() : rest.substr(nul + 1));

    ImportSettings settings;
    settings.centre = (choice & 1) != 0;
    settings.flipY = (choice & 2) != 0;
    if (choice & 4) settings.colour = static_cast<int16_t>(choice * 37 % 256);
    settings.scale = SCALES[(choice >> 3) % std::size(SCALES)];
    // The high bits also pick a small budget, shading and the back-to-front order.
    if (choice & 0x20) settings.budget = 12;
    settings.shade = (choice & 0x40) != 0;
    if (choice & 0x80) settings.order = PolygonOrder::BackToFront;

    ModelImport imported;
    std::string error;
    if (!ImportObjText(obj, "model.obj", settings, PaletteShadow, imported, error)) {
        FUZZ_CHECK(!error.empty(), "a refused file says why");
        return 0;
    }
    for (const ImportedPolygon& p : imported.polygons) {
        FUZZ_CHECK(p.count == 3 || p.count == 4, "polygons of 3 or 4 corners");
        for (int k = 0; k < p.count; ++k)
            FUZZ_CHECK(std::isfinite(p.x[k]) && std::isfinite(p.y[k]) && std::isfinite(p.z[k]), "finite corners");
    }
    FUZZ_CHECK(
        !imported.overBudget || imported.polygons.size() <= size_t(settings.budget) ||
            imported.polygons.size() == size_t(imported.triangles + imported.quadrilaterals + imported.splitTriangles),
        "a model over the budget is fitted to it, or left as it was when nothing fits");
    const bool stored = StoreImportedModel(imported);
    FUZZ_CHECK(stored == (imported.polygons.size() <= size_t(MAX_POLYGONS)), "up to 1000 polygons are stored");
    if (!stored) return 0;
    FUZZ_CHECK(polygonCount == int16_t(imported.polygons.size()), "all polygons stored");

    // Out and in again: the same polygons.
    ObjExport exported;
    BuildObjExport(PaletteShadow, "back.mtl", "model.obj", exported);
    FUZZ_CHECK(exported.warnings.empty(), "imported polygons all export as faces");
    fuzzsupport::WriteWholeFile("back.mtl", exported.mtl);
    ModelImport again;
    FUZZ_CHECK(ImportObjText(exported.obj, "back.obj", ImportSettings{}, PaletteShadow, again, error),
               "an exported file reads back");
    FUZZ_CHECK(again.polygons.size() == imported.polygons.size(), "the same number of polygons");
    for (size_t i = 0; i < again.polygons.size(); ++i)
        FUZZ_CHECK(SamePolygon(again.polygons[i], imported.polygons[i]), "the same polygon, bit for bit");
    return 0;
}
