// zmdtool's reports on an arbitrary model file: the bytes are loaded through the
// editor's reader as "info" and "export" load them, then the model facts, the ways
// the file departs from the format and the OBJ export are built. Besides the
// sanitizers: a file of exactly 2 + 50 N bytes with 0 <= N <= 1000 departs in
// nothing, every other file in something; the export keeps as a comment, with a
// warning, exactly the polygons that no face can hold.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "display/palette.h"
#include "model/model.h"
#include "model/model_codec.h"
#include "fuzz/fuzz_support.h"
#include "zmdtool/formats/model_report.h"
#include "zmdtool/formats/obj_export.h"

using display::LoadColourRamps;
using model::ClearModel;
using model::DecodeModel;
using zmdtool::BuildObjExport;
using zmdtool::DescribeDepartures;
using zmdtool::DescribeModel;
using zmdtool::ModelFileFacts;
using zmdtool::ObjExport;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    LoadColourRamps();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ModelFileFacts facts;
    facts.path = "model.zmd";
    facts.check = model::CheckModelBytes(data, size, int64_t(size));
    int16_t count = 0;
    if (size >= 2) std::memcpy(&count, data, 2);
    ClearModel();
    DecodeModel(data, size);

    const std::string report = DescribeModel(facts);
    FUZZ_CHECK(!report.empty(), "a report");
    const std::string departures = DescribeDepartures(facts);
    const bool wellFormed = size >= 2 && count >= 0 && count <= MAX_POLYGONS && size == 2 + 50 * size_t(count);
    FUZZ_CHECK(departures.empty() == wellFormed, "departures exactly for files off the format");

    ObjExport exported;
    BuildObjExport(PaletteShadow, "model.mtl", "model.zmd", exported);
    int unfit = 0;
    for (int i = 0; i < polygonCount; ++i) {
        bool fits = vertexCount[i] == 3 || vertexCount[i] == 4;
        for (int k = 0; fits && k < vertexCount[i]; ++k)
            fits = std::isfinite(coordX[4 * i + k]) && std::isfinite(coordY[4 * i + k]) &&
                   std::isfinite(coordZ[4 * i + k]);
        unfit += fits ? 0 : 1;
    }
    FUZZ_CHECK(exported.faces == polygonCount - unfit, "a face for every polygon that fits one");
    FUZZ_CHECK(exported.warnings.size() == size_t(unfit), "a warning for every polygon kept as a comment");
    return 0;
}
