// Test helpers for running build/facetine on a headless script and comparing what
// it writes with expected files.
//
//   ScriptRun run = RunScript("key 122\nframe\nraw screen.raw\n");   // fresh folder
//   ScriptRun run = RunScript(script, modelBytes);                   // seeded FACETINE.ZMD
//   EXPECT_EQ(run.exitCode, 0) << run.errorOutput;
//   ExpectMatchesGolden(run.File("screen.raw"), "startup_background.raw");
//
// Goldens live in editor/script/tests/golden/, checked as testsupport/golden.h says.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/child_process.h"
#include "testsupport/golden.h"

namespace script_runner {

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    if (!path.parent_path().empty()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadText(const std::filesystem::path& path) {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// A fresh, empty folder under the system's temporary folder; removed by the caller.
inline std::filesystem::path FreshFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "facetine-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

struct ScriptRun {
    int exitCode = -1;
    std::string errorOutput;       // what the program wrote to standard error
    std::filesystem::path folder;  // the folder it ran in, kept until the run object goes

    std::filesystem::path File(const std::string& name) const { return folder / name; }
    bool Has(const std::string& name) const { return std::filesystem::exists(folder / name); }

    ScriptRun() = default;
    ScriptRun(const ScriptRun&) = delete;
    ScriptRun& operator=(const ScriptRun&) = delete;
    ScriptRun(ScriptRun&& other) noexcept { *this = std::move(other); }
    ScriptRun& operator=(ScriptRun&& other) noexcept {
        exitCode = other.exitCode;
        errorOutput = std::move(other.errorOutput);
        folder = std::move(other.folder);
        other.folder.clear();
        return *this;
    }
    ~ScriptRun() {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
};

// Runs build/facetine with args in folder, input as its standard input.
inline childproc::Result RunFacetine(const std::filesystem::path& folder, const std::vector<std::string>& args,
                                     const std::string& input = "", int64_t fileSizeLimit = -1) {
    childproc::Options options;
    options.argv = {QUORIN_BINARY_DIR "/facetine"};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.folder = folder;
    options.input = input;
    options.fileSizeLimit = fileSizeLimit;
    const childproc::Result result = childproc::Run(options);
    if (result.timedOut) ADD_FAILURE() << "facetine did not end";
    return result;
}

// Runs "facetine --headless --script script.txt" in a fresh folder, optionally with
// a FACETINE.ZMD of the given bytes and a limit on the size of the files it
// writes (bytes; -1 for none).
inline ScriptRun RunScript(const std::string& script, const std::optional<std::vector<uint8_t>>& model = std::nullopt,
                           int64_t fileSizeLimit = -1) {
    ScriptRun run;
    run.folder = FreshFolder();
    if (run.folder.empty()) {
        ADD_FAILURE() << "cannot make a temporary folder";
        return run;
    }
    WriteBytes(run.folder / "script.txt", std::vector<uint8_t>(script.begin(), script.end()));
    if (model) WriteBytes(run.folder / "FACETINE.ZMD", *model);
    childproc::Result result = RunFacetine(run.folder, {"--headless", "--script", "script.txt"}, "", fileSizeLimit);
    run.exitCode = result.status;
    run.errorOutput = std::move(result.err);
    return run;
}

inline std::filesystem::path GoldenPath(const std::string& name) {
    return std::filesystem::path(QUORIN_SOURCE_DIR) / "editor" / "script" / "tests" / "golden" / name;
}

// Compares the file at produced, byte for byte, with the golden of that name.
inline void ExpectMatchesGolden(const std::filesystem::path& produced, const std::string& goldenName) {
    ASSERT_TRUE(std::filesystem::exists(produced)) << produced << " was not written";
    golden::ExpectMatches("editor/script/tests/golden", goldenName, ReadText(produced));
}

}  // namespace script_runner
