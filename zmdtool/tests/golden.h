// Comparison of produced bytes with a committed golden file under
// zmdtool/tests/golden/. A missing golden is written and the test fails; a mismatch
// writes NAME-ACTUAL under the build tree and fails; QUORIN_UPDATE_GOLDEN=1
// rewrites the golden.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

inline std::string ReadTestFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteTestFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void ExpectMatchesGolden(const std::string& name, const std::string& actual) {
    const std::filesystem::path golden = std::filesystem::path(QUORIN_SOURCE_DIR) / "zmdtool/tests/golden" / name;
    const char* update = std::getenv("QUORIN_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        WriteTestFile(golden, actual);
        return;
    }
    if (!std::filesystem::exists(golden)) {
        WriteTestFile(golden, actual);
        ADD_FAILURE() << "golden " << golden << " was missing and has been written; check it";
        return;
    }
    if (ReadTestFile(golden) != actual) {
        const std::filesystem::path written =
            std::filesystem::path(QUORIN_BINARY_DIR) / "zmdtool-golden" / (name + "-ACTUAL");
        WriteTestFile(written, actual);
        ADD_FAILURE() << "output differs from golden " << golden << "; written to " << written;
    }
}

// A fresh empty folder for one test under the build tree.
inline std::filesystem::path FreshFolder(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(QUORIN_BINARY_DIR) / "zmdtool-tests" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}
