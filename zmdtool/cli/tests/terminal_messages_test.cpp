// Messages and reports that name a file or repeat an argument show its control
// bytes as \xNN, so that a name cannot move the terminal's cursor, change its
// colours or its title; printable names, UTF-8 included, stand as they are.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "zmdtool/cli/tests/run_program.h"
#include "zmdtool/tests/golden.h"

using zmdtool::FreshFolder;
using zmdtool::ProgramResult;
using zmdtool::RunProgram;

namespace {

namespace fs = std::filesystem;

const fs::path FIXTURES = fs::path(QUORIN_SOURCE_DIR) / "zmdtool/tests/fixtures";
const fs::path MUTANTS = fs::path(QUORIN_SOURCE_DIR) / "zmdtool/formats/tests/mutants";

TEST(TerminalMessages, ControlBytesOfNamesAndArgumentsAreShownEscaped) {
    const fs::path folder = FreshFolder("terminal-messages");
    const std::string title = "t\x1b]0;owned\x07";
    fs::copy_file(MUTANTS / "segfault.ase", folder / (title + ".ase"));
    fs::copy_file(FIXTURES / "cube.obj", folder / "cube.obj");
    fs::copy_file(FIXTURES / "cube.mtl", folder / "cube.mtl");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
        std::string out;
    };
    const Case cases[] = {
        {{"import", "gone\x1b[2J.ply", "OUT.ZMD"},
         1,
         "zmdtool: cannot read gone\\x1B[2J.ply: No such file or directory\n",
         ""},
        {{"import", title + ".ase", "OUT.ZMD"},
         1,
         "zmdtool: cannot read t\\x1B]0;owned\\x07.ase as a model: the reader stopped (segmentation fault)\n",
         ""},
        {{"import", "cube.obj", "OUT.ZMD", "--col\rour=3"}, 2, "zmdtool: import has no option --col\\x0Dour\n\n", ""},
        {{"import", "cube.obj",
          "C\x9b"
          "1m.ZMD",
          "--scale", "1"},
         0,
         "",
         "cube.obj: 6 quadrilaterals, 0 triangles\nC\\x9B1m.ZMD: 6 polygons, 302 bytes\n"},
        {{"import", "cube.obj", "Schiff-\xc3\xa4.ZMD", "--scale", "1"},
         0,
         "",
         "cube.obj: 6 quadrilaterals, 0 triangles\nSchiff-\xc3\xa4.ZMD: 6 polygons, 302 bytes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args[2]);
        const ProgramResult r = RunProgram(folder, ZMDTOOL_PROGRAM, c.args);
        EXPECT_EQ(r.status, c.status);
        // A command line it cannot use is followed by the usage text.
        EXPECT_EQ(c.status == 2 ? r.err.substr(0, c.err.size()) : r.err, c.err);
        EXPECT_EQ(r.out, c.out);
    }
}

}  // namespace
