// The headless runner on arbitrary scripts, in a scratch folder holding a model
// of 0, 12, 999 or 1000 polygons. Every "/" of the input becomes "_", so no file name leaves the folder.
// Scripts that ask for more than a few hundred frames or PNG dumps are passed
// over (they are only slow). Besides the sanitizers: the run ends with status 0
// or 1, and afterwards the folder holds the script, the model (a whole model
// file, unless a line of the script wrote over it) and only files that the
// script's own lines name.
#include <cstdint>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "files/host_replace_file.h"
#include "editor/script/headless_script.h"
#include "editor/script/host_headless.h"
#include "fuzz/fuzz_support.h"

using facetine::ParseScriptLine;
using facetine::RunHeadless;
using facetine::ScriptCommand;
using facetine::ScriptLine;
using facetine::ScriptOp;
using files::fileOps;

namespace {

namespace fs = std::filesystem;

constexpr int64_t MAX_FRAMES = 300;
constexpr int MAX_DUMPS = 4;

// n polygons in a row (triangles and quadrilaterals), in the file's layout.
std::string ModelOf(int n) {
    std::string bytes = {char(n & 0xff), char(n >> 8)};
    for (int i = 0; i < n; ++i) bytes += char(3 + (i % 3 == 0));
    for (int axis = 0; axis < 3; ++axis)
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 4; ++k) {
                const float value = axis == 0 ? float(i % 40 * 10 - 60 + k * 5)
                                              : (axis == 1 ? float(i / 40 * 6 + k * 7 - 10) : float(k));
                bytes.append(reinterpret_cast<const char*>(&value), 4);
            }
    for (int i = 0; i < n; ++i) bytes += char(i * 20 + 3);
    return bytes;
}

bool WholeModelFile(const std::string& bytes) {
    if (bytes.size() < 2) return false;
    const int16_t n = static_cast<int16_t>(uint8_t(bytes[0]) | (uint8_t(bytes[1]) << 8));
    return n >= 0 && n <= 1000 && bytes.size() == 2 + 50 * size_t(n);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnterScratchFolder("script");
    fileOps.sync = [](int) { return 0; };  // a save's flush costs time and proves nothing here
    fileOps.syncFolder = [](const char*) { return 0; };
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string script(reinterpret_cast<const char*>(data), size);
    for (char& c : script)
        if (c == '/') c = '_';

    // The lines as the runner will read them: the names they may write, and the work.
    std::set<std::string> outputs;
    int64_t frames = 0;
    int dumps = 0;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        ScriptCommand command;
        std::string error;
        if (ParseScriptLine(line, command, error) != ScriptLine::Command) continue;
        if (command.op == ScriptOp::Frame) frames += command.a;
        if (command.op == ScriptOp::Dump) ++dumps;
        if (command.op == ScriptOp::Dump || command.op == ScriptOp::Raw || command.op == ScriptOp::Palette)
            outputs.insert(command.word.substr(0, command.word.find('\0')));  // the name the file system sees
    }
    if (frames > MAX_FRAMES || dumps > MAX_DUMPS) return -1;

    for (const auto& entry : fs::directory_iterator(fs::current_path())) fs::remove_all(entry.path());
    // The starting model by the script's length: mostly a small one, at times none
    // or one of 999 or 1000 polygons, where the commands that add polygons reach
    // the limit (these cost more time).
    const int sizes[] = {12, 0, 12, 12, 999, 12, 12, 1000};
    fuzzsupport::WriteWholeFile("FACETINE.ZMD", ModelOf(sizes[size % 8]));
    fuzzsupport::WriteWholeFile("script.txt", script);

    const int status = RunHeadless("script.txt");
    FUZZ_CHECK(status == 0 || status == 1, "exit status 0 or 1");

    for (const auto& entry : fs::directory_iterator(fs::current_path())) {
        const std::string name = entry.path().filename().string();
        FUZZ_CHECK(name == "script.txt" || name == "FACETINE.ZMD" || outputs.count(name) == 1,
                   "a file the script does not name was left");
    }
    const std::optional<std::string> model = fuzzsupport::ReadWholeFile("FACETINE.ZMD");
    if (outputs.count("FACETINE.ZMD") == 0)
        FUZZ_CHECK(model.has_value() && WholeModelFile(*model), "the model file is whole");
    return 0;
}
