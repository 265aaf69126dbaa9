// A vertex that scaling takes beyond the float range is named by its number in
// the file as the reader found it, however the reader welds the vertices it hands
// on: STL's in the order its facets list them, PLY's by its vertex list, one of
// two at one place included.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "zmdtool/cli/tests/run_program.h"
#include "zmdtool/tests/golden.h"

using zmdtool::FolderNames;
using zmdtool::FreshFolder;
using zmdtool::ProgramResult;
using zmdtool::RunProgram;
using zmdtool::WriteTestFile;

namespace {

namespace fs = std::filesystem;

std::string Facet(const char* a, const char* b, const char* c) {
    return std::string("facet normal 0 0 1\nouter loop\nvertex ") + a + "\nvertex " + b + "\nvertex " + c +
           "\nendloop\nendfacet\n";
}

TEST(VertexNumbers, AVertexBeyondTheFloatRangeIsNamedAsTheFileNumbersIt) {
    struct Case {
        const char* name;
        std::string text;
        int vertex;  // as the file numbers it, from 1
    };
    const Case cases[] = {
        // Three facets sharing corners; the second corner of the third is too far.
        {"shared.stl",
         "solid s\n" + Facet("0 0 0", "1 0 0", "0 1 0") + Facet("1 0 0", "1 1 0", "0 1 0") +
             Facet("1 0 0", "3e38 0 0", "1 1 0") + "endsolid s\n",
         8},
        // The third vertex lies where the first does; the fifth is too far.
        {"shared.ply",
         "ply\nformat ascii 1.0\nelement vertex 5\nproperty float x\nproperty float y\nproperty float z\n"
         "element face 2\nproperty list uchar int vertex_indices\nend_header\n"
         "0 0 0\n1 0 0\n0 0 0\n0 1 0\n3e38 1 0\n3 0 1 3\n3 1 4 3\n",
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = FreshFolder(std::string("vertex-numbers-") + c.name);
        WriteTestFile(folder / c.name, c.text);
        const ProgramResult r = RunProgram(folder, ZMDTOOL_PROGRAM, {"import", c.name, "OUT.ZMD", "--scale", "10"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("zmdtool: ") + c.name + ": vertex " + std::to_string(c.vertex) +
                             " lies beyond the float range after scaling; nothing written\n");
        EXPECT_EQ(FolderNames(folder), std::vector<std::string>{c.name});
    }
}

}  // namespace
