// Runs a program of the build in a folder, as a user would from a shell, and
// captures its exit status, standard output and standard error.
#pragma once
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/child_process.h"
#include "zmdtool/tests/golden.h"

namespace zmdtool {

struct ProgramResult {
    int status = -1;  // the exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// stdinFile, when not empty, is given as standard input (else no input at all).
inline ProgramResult RunProgram(const std::filesystem::path& folder, const std::string& program,
                                const std::vector<std::string>& args, const std::string& stdinFile = "") {
    childproc::Options options;
    options.argv = {program};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.folder = folder;
    if (!stdinFile.empty()) options.input = ReadTestFile(stdinFile);
    childproc::Result result = childproc::Run(options);
    if (result.timedOut) ADD_FAILURE() << program << " did not end";
    return {result.status, std::move(result.out), std::move(result.err)};
}

// The names in folder, sorted.
inline std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace zmdtool
