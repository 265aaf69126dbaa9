// Running build/zeb as a process in a sandbox of the build tree: root/run is its
// current directory, so "../data/" is root/data. Folder trees are read and
// written as maps from relative path to content, folders ending in "/".
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/child_process.h"
#include "testsupport/file_tree.h"

namespace zebtest {

namespace fs = std::filesystem;

using filetree::ReadFile;
using filetree::ReadTree;
using filetree::Tree;
using filetree::WriteTree;

class Sandbox {
public:
    Sandbox() {
        const fs::path base = fs::path(QUORIN_BINARY_DIR) / "zeb-sandboxes";
        fs::create_directories(base);
        std::string pattern = (base / "XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        root = pattern;
        fs::create_directory(root / "run");
    }
    ~Sandbox() {
        // Kept after a failure so the files can be looked at.
        std::error_code ignored;
        if (!testing::Test::HasFailure()) fs::remove_all(root, ignored);
    }
    fs::path RunFolder() const { return root / "run"; }

    fs::path root;
};

struct ZebRun {
    std::string console;
    int status = -1;  // exit status, or -1 when the process did not exit normally
};

using StartedZeb = childproc::Started;

// Starts zeb in folder with words and ZEB_IN_GAME set to setting (unset when null).
// With a gate, the child waits until every write end of the gate is closed before
// it becomes zeb, so many can be let go at once.
inline StartedZeb StartZeb(const fs::path& folder, const std::vector<std::string>& words, const char* setting,
                           int gateReadFd = -1, int gateWriteFd = -1) {
    childproc::Options options;
    options.argv = {ZEB_PROGRAM};
    options.argv.insert(options.argv.end(), words.begin(), words.end());
    options.folder = folder;
    if (setting != nullptr) options.environment.push_back({"ZEB_IN_GAME", std::string(setting)});
    else options.environment.push_back({"ZEB_IN_GAME", std::nullopt});
    options.gateReadFd = gateReadFd;
    options.gateWriteFd = gateWriteFd;
    StartedZeb started = childproc::Start(options);
    if (started.pid < 0) ADD_FAILURE() << "cannot start " << ZEB_PROGRAM;
    return started;
}

// Waits for the process to end and collects everything it printed.
inline ZebRun FinishZeb(StartedZeb& started) {
    const childproc::Result result = childproc::Finish(started);
    EXPECT_FALSE(result.timedOut) << ZEB_PROGRAM << " did not end";
    return {result.out, result.status};
}

inline ZebRun RunZebProcess(const fs::path& folder, const std::vector<std::string>& words, const char* setting) {
    StartedZeb started = StartZeb(folder, words, setting);
    return FinishZeb(started);
}

}  // namespace zebtest
