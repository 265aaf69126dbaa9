// Test helpers for running build/facetine on a headless script and comparing what
// it writes with expected files.
//
//   ScriptRun run = RunScript("key 122\nframe\nraw screen.raw\n");   // fresh folder
//   ScriptRun run = RunScript(script, modelBytes);                   // seeded FACETINE.ZMD
//   EXPECT_EQ(run.exitCode, 0) << run.errorOutput;
//   ExpectMatchesGolden(run.File("screen.raw"), "startup_background.raw");
//
// Goldens live in editor/tests/golden/. A missing golden is written and the check
// fails; a mismatch writes NAME-ACTUAL under the build tree (tests/golden-actual/)
// and fails; QUORIN_UPDATE_GOLDEN=1 rewrites the golden instead.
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

// Runs "facetine --headless --script script.txt" in a fresh folder, optionally with
// a FACETINE.ZMD of the given bytes. shellPrefix is put before the command in the
// shell (for example "ulimit -f 20;").
inline ScriptRun RunScript(const std::string& script, const std::optional<std::vector<uint8_t>>& model = std::nullopt,
                           const std::string& shellPrefix = "") {
    ScriptRun run;
    run.folder = FreshFolder();
    if (run.folder.empty()) {
        ADD_FAILURE() << "cannot make a temporary folder";
        return run;
    }
    WriteBytes(run.folder / "script.txt", std::vector<uint8_t>(script.begin(), script.end()));
    if (model) WriteBytes(run.folder / "FACETINE.ZMD", *model);
    const std::string command = "cd '" + run.folder.string() + "' && " + shellPrefix + " '" QUORIN_BINARY_DIR
                                "/facetine' --headless --script script.txt 2> stderr.txt";
    const int status = std::system(command.c_str());
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errorOutput = ReadText(run.folder / "stderr.txt");
    std::filesystem::remove(run.folder / "stderr.txt");
    return run;
}

inline std::filesystem::path GoldenPath(const std::string& name) {
    return std::filesystem::path(QUORIN_SOURCE_DIR) / "editor" / "tests" / "golden" / name;
}

// Compares the file at produced, byte for byte, with the golden of that name.
inline void ExpectMatchesGolden(const std::filesystem::path& produced, const std::string& goldenName) {
    ASSERT_TRUE(std::filesystem::exists(produced)) << produced << " was not written";
    const std::vector<uint8_t> actual = ReadBytes(produced);
    const std::filesystem::path golden = GoldenPath(goldenName);
    const char* update = std::getenv("QUORIN_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        WriteBytes(golden, actual);
        return;
    }
    if (!std::filesystem::exists(golden)) {
        WriteBytes(golden, actual);
        ADD_FAILURE() << "golden " << golden << " was missing and has been written; look at it and rerun";
        return;
    }
    if (ReadBytes(golden) != actual) {
        const std::filesystem::path actualCopy =
            std::filesystem::path(QUORIN_BINARY_DIR) / "tests" / "golden-actual" / (goldenName + "-ACTUAL");
        WriteBytes(actualCopy, actual);
        ADD_FAILURE() << produced.filename() << " differs from golden " << golden << "; actual written to "
                      << actualCopy;
    }
}

}  // namespace script_runner
