// zmdtool import on inputs that stop the Open Asset Import Library: each found by
// mutating Debian's assimp-testmodels (mutants/find_mutants.py) and shrunk. Each
// gives its one message and status 1 and leaves no output, and the readers of
// good files still work through the cage.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "zmdtool/cli/tests/run_program.h"
#include "zmdtool/tests/golden.h"

using zmdtool::FolderNames;
using zmdtool::FreshFolder;
using zmdtool::ProgramResult;
using zmdtool::ReadTestFile;
using zmdtool::RunProgram;

namespace {

namespace fs = std::filesystem;

const fs::path MUTANTS = fs::path(QUORIN_SOURCE_DIR) / "zmdtool/formats/tests/mutants";

struct Mutant {
    const char* file;
    const char* timeout;  // --timeout: short only where running out of time is the point
    const char* stopped;
};

// clang-format off
const Mutant MUTANTS_STOPPING[] = {
    {"hang.ply",         "0.5", "the reader took longer than 0.5 s"},      // a header without end_header
    {"aborted.cob",      "60",  "the reader stopped (aborted)"},           // an exception out of a destructor
    {"segfault-inf.dae", "60",  "the reader stopped (segmentation fault)"}, // an array of count "inf"
    {"segfault.ase",     "60",  "the reader stopped (segmentation fault)"}, // faces without a face list
    {"memory.off",       "60",  "the reader needed more than 256 MiB"},    // 535235358 vertices announced
    {"memory.x",         "60",  "the reader needed more than 256 MiB"},
};
// clang-format on

void PrintTo(const Mutant& m, std::ostream* out) { *out << m.file; }

class CagedImport : public ::testing::TestWithParam<Mutant> {};

TEST_P(CagedImport, AStoppedReaderGivesOneMessageAndNoFile) {
    const Mutant& m = GetParam();
    const fs::path folder = FreshFolder(std::string("caged-") + m.file);
    fs::copy_file(MUTANTS / m.file, folder / m.file);
    const ProgramResult r =
        RunProgram(folder, ZMDTOOL_PROGRAM, {"import", m.file, "OUT.ZMD", "--timeout", m.timeout, "--memory", "256M"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("zmdtool: cannot read ") + m.file + " as a model: " + m.stopped + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{m.file});
}

INSTANTIATE_TEST_SUITE_P(Mutants, CagedImport, ::testing::ValuesIn(MUTANTS_STOPPING), [](const auto& info) {
    std::string name = info.param.file;
    for (char& c : name)
        if (c == '.' || c == '-') c = '_';
    return name;
});

TEST(CagedImportLimits, TheDefaultsAndTheGivenLimitsAreNamed) {
    const fs::path folder = FreshFolder("caged-limits");
    fs::copy_file(MUTANTS / "memory.off", folder / "in.off");
    fs::copy_file(MUTANTS / "hang.ply", folder / "in.ply");
    // The input path stands in the message as it was given.
    const ProgramResult memory = RunProgram(folder, ZMDTOOL_PROGRAM, {"import", "./in.off", "OUT.ZMD"});
    EXPECT_EQ(memory.status, 1);
    EXPECT_EQ(memory.err, "zmdtool: cannot read ./in.off as a model: the reader needed more than 2 GiB\n");
    const ProgramResult time = RunProgram(folder, ZMDTOOL_PROGRAM, {"import", "in.ply", "OUT.ZMD", "--timeout=1"});
    EXPECT_EQ(time.err, "zmdtool: cannot read in.ply as a model: the reader took longer than 1 s\n");
    EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"in.off", "in.ply"}));
}

TEST(CagedImportLimits, AGoodModelComesThroughTheCage) {
    const fs::path folder = FreshFolder("caged-good");
    const ProgramResult r = RunProgram(
        folder, ZMDTOOL_PROGRAM,
        {"import", "/usr/share/assimp/models/PLY/cube.ply", "CUBE.ZMD", "--timeout", "10", "--memory", "512M"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "/usr/share/assimp/models/PLY/cube.ply: 6 quadrilaterals, 0 triangles\n"
              "size: fitted to the editor's start view, largest extent 220; scale 220; "
              "\"zmdtool export --scale 0.004545454545454545\" gives back the size read\n"
              "CUBE.ZMD: 6 polygons, 302 bytes\n");
    EXPECT_EQ(ReadTestFile(folder / "CUBE.ZMD").size(), 302u);
}

}  // namespace
