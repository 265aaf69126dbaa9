// Running build/zeb as a process in a sandbox of the build tree: root/run is its
// current directory, so "../data/" is root/data. Folder trees are read and
// written as maps from relative path to content, folders ending in "/".
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "testsupport/child_process.h"
#include "testsupport/file_tree.h"

extern char** environ;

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

// One started process whose console output goes to a pipe.
struct StartedZeb {
    pid_t pid = -1;
    int outputFd = -1;
};

// The environment of the tests with ZEB_IN_GAME replaced by setting (unset when null).
inline std::vector<std::string> ZebEnvironment(const char* setting) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::string_view(*e).starts_with("ZEB_IN_GAME=")) continue;
        env.emplace_back(*e);
    }
    if (setting != nullptr) env.push_back(std::string("ZEB_IN_GAME=") + setting);
    return env;
}

using childproc::Pointers;

// Starts zeb in folder with words. With a gate, the child waits until every write
// end of the gate is closed before it becomes zeb, so many can be let go at once.
inline StartedZeb StartZeb(const fs::path& folder, const std::vector<std::string>& words,
                           const char* setting, int gateReadFd = -1, int gateWriteFd = -1) {
    std::vector<std::string> args{ZEB_PROGRAM};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<std::string> env = ZebEnvironment(setting);
    std::vector<char*> argv = Pointers(args);
    std::vector<char*> envp = Pointers(env);
    const std::string cwd = folder.string();

    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (gateWriteFd >= 0) ::close(gateWriteFd);
        if (gateReadFd >= 0) {
            char byte;
            ssize_t got;
            do got = ::read(gateReadFd, &byte, 1);
            while (got < 0 && errno == EINTR);
        }
        if (::dup2(output[1], 1) < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(output[1]);
    if (pid < 0) {
        ::close(output[0]);
        ADD_FAILURE() << "fork failed";
        return {};
    }
    return {pid, output[0]};
}

// Waits for the process to end and collects everything it printed.
inline ZebRun FinishZeb(const StartedZeb& started) {
    ZebRun run;
    if (started.pid < 0) return run;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(started.outputFd, chunk, sizeof chunk);
        if (got > 0) run.console.append(chunk, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR) break;
    }
    ::close(started.outputFd);
    int wstatus = 0;
    while (::waitpid(started.pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return run;
}

inline ZebRun RunZebProcess(const fs::path& folder, const std::vector<std::string>& words,
                            const char* setting) {
    return FinishZeb(StartZeb(folder, words, setting));
}

}  // namespace zebtest
