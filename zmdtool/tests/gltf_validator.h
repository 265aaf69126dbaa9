// The Khronos glTF validator on a glTF file a test wrote: every .glb zmdtool writes
// must pass with no error and no warning. The validator is the npm package
// gltf-validator in zmdtool/tests/validator/ (scripts/setup installs it with npm
// ci, as CI does); without node or the package the calling test is skipped with a
// message saying which is missing.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/child_process.h"

namespace zmdtool {

// The node program on the PATH, or an empty path.
inline std::filesystem::path NodeProgram() {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / "node";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// Fails the test on any error or warning of the validator on any of the files,
// all read by one run of the validator (node takes a tenth of a second to start).
// Without node or the validator the test is marked skipped, with the reason (its
// other checks still run and still fail).
inline void ExpectValidGltf(const std::vector<std::filesystem::path>& files) {
    const std::filesystem::path folder = std::filesystem::path(QUORIN_SOURCE_DIR) / "zmdtool/tests/validator";
    const std::filesystem::path node = NodeProgram();
    if (node.empty()) GTEST_SKIP() << "the glTF validator is skipped: no node on the PATH";
    if (!std::filesystem::exists(folder / "node_modules/gltf-validator")) {
        GTEST_SKIP() << "the glTF validator is skipped: no gltf-validator in zmdtool/tests/validator/node_modules "
                        "(scripts/setup installs it with npm ci)";
    }
    childproc::Options run;
    run.argv = {node.string(), (folder / "validate.mjs").string()};
    std::string named;
    for (const std::filesystem::path& file : files) {
        run.argv.push_back(std::filesystem::absolute(file).string());
        named += (named.empty() ? "" : ", ") + file.string();
    }
    run.folder = folder;
    const childproc::Result validated = childproc::Run(run);
    EXPECT_EQ(validated.status, 0) << "the glTF validator on " << named << ":\n" << validated.out << validated.err;
}

inline void ExpectValidGltf(const std::filesystem::path& file) {
    ExpectValidGltf(std::vector<std::filesystem::path>{file});
}

}  // namespace zmdtool
