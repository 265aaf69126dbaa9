// A model file that departs from the format (text, a short file, a long one) loads
// as the layout reads it, with one line on standard error saying what it departs
// in; the run's status is not changed by it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/script/tests/script_runner.h"
#include "model/model.h"
#include "model/model_codec.h"

using model::ClearModel;
using model::EncodeModel;

namespace {

using script_runner::ReadBytes;
using script_runner::RunScript;
using Bytes = std::vector<uint8_t>;

// One triangle of colour 7 with its corners at 1, 2, 3 ...
Bytes OneTriangle() {
    ClearModel();
    polygonCount = 1;
    vertexCount[0] = 3;
    colour[0] = 7;
    for (int k = 0; k < 4; ++k) {
        coordX[k] = float(1 + k);
        coordY[k] = float(5 + k);
        coordZ[k] = float(9 + k);
    }
    return EncodeModel();
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// "hello" read as the layout reads it: the count field holds 25960, so the first
// 1000 polygons load, their corner counts from the three bytes the file has left,
// everything else the cleared storage.
Bytes HelloAsLoaded() {
    ClearModel();
    polygonCount = 1000;
    vertexCount[0] = 'l';
    vertexCount[1] = 'l';
    vertexCount[2] = 'o';
    return EncodeModel();
}

// One byte, 9: the low byte of the count, its high byte as the cleared storage
// left it; nine polygons of cleared storage.
Bytes NinePolygonsOfNothing() {
    ClearModel();
    polygonCount = 9;
    return EncodeModel();
}

TEST(DepartingModel, LoadsAsTheLayoutReadsItAndOneLineSaysHow) {
    const Bytes triangle = OneTriangle();
    struct Case {
        const char* label;
        Bytes file;
        std::string error;  // all of standard error
        Bytes saved;        // what a save writes afterwards
    };
    const Case cases[] = {
        {"as the format says", triangle, "", triangle},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o'},
         "facetine: FACETINE.ZMD: count out of range: the count field holds 25960, the format allows 0 to 1000; "
         "the file has 5 bytes\n",
         HelloAsLoaded()},
        {"long", Concat(triangle, Bytes(8, 0xEE)),
         "facetine: FACETINE.ZMD: long: 8 bytes after the 52 that a count of 1 needs; the editor ignores them\n",
         triangle},
        {"short", Bytes(triangle.begin(), triangle.end() - 1),
         "facetine: FACETINE.ZMD: short: 51 bytes where a count of 1 needs 52; the file ends in the colour block "
         "at polygon 0: the rest of colour is missing\n",
         Concat(Bytes(triangle.begin(), triangle.end() - 1), Bytes{0})},
        {"one byte", Bytes{9}, "facetine: FACETINE.ZMD: short: 1 byte, not even the 2-byte count\n",
         NinePolygonsOfNothing()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const script_runner::ScriptRun run = RunScript("key Shift+Enter\nframe\n", c.file);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.errorOutput, c.error);
        EXPECT_EQ(ReadBytes(run.File("FACETINE.ZMD")), c.saved);
    }
}

}  // namespace
