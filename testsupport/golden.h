// Produced bytes compared with a committed golden file, byte for byte. Goldens
// live in the source tree beside the tests (for example editor/script/tests/golden/).
// A missing golden is written and the check fails, so that a person looks at it;
// a mismatch writes the produced bytes to golden-actual/FOLDER/NAME-ACTUAL under
// the build tree and fails; QUORIN_UPDATE_GOLDEN=1 rewrites the golden instead.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testsupport/file_tree.h"

namespace golden {

// folder is relative to the source tree, name the golden's file name in it.
inline void ExpectMatches(const std::string& folder, const std::string& name, const std::string& actual) {
    namespace fs = std::filesystem;
    const fs::path golden = fs::path(QUORIN_SOURCE_DIR) / folder / name;
    const char* update = std::getenv("QUORIN_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        fs::create_directories(golden.parent_path());
        filetree::WriteFile(golden, actual);
        return;
    }
    if (!fs::exists(golden)) {
        fs::create_directories(golden.parent_path());
        filetree::WriteFile(golden, actual);
        ADD_FAILURE() << "golden " << golden << " was missing and has been written; look at it and rerun";
        return;
    }
    if (filetree::ReadFile(golden) != actual) {
        const fs::path written = fs::path(QUORIN_BINARY_DIR) / "golden-actual" / folder / (name + "-ACTUAL");
        fs::create_directories(written.parent_path());
        filetree::WriteFile(written, actual);
        ADD_FAILURE() << "produced bytes differ from golden " << golden << "; written to " << written;
    }
}

}  // namespace golden
