// The zmdtool tests' files: goldens under zmdtool/tests/golden/ (the check of
// testsupport/golden.h), test files read and written whole, fresh folders.
#pragma once
#include <filesystem>
#include <string>

#include "testsupport/file_tree.h"
#include "testsupport/golden.h"

namespace zmdtool {

inline std::string ReadTestFile(const std::filesystem::path& path) { return filetree::ReadFile(path); }

// Creates the folders on the way.
inline void WriteTestFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    filetree::WriteFile(path, bytes);
}

inline void ExpectMatchesGolden(const std::string& name, const std::string& actual) {
    golden::ExpectMatches("zmdtool/tests/golden", name, actual);
}

// A fresh empty folder for one test under the build tree.
inline std::filesystem::path FreshFolder(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(QUORIN_BINARY_DIR) / "zmdtool-tests" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace zmdtool
