// A stop signal while a replacement is being written, in a child process held in
// its write by the file-operation table: with the signal at its default action,
// the temporary is removed and the process ends by that signal, leaving the
// target as it was; with a handler of the program's own, the replacement is left
// to finish and the handler is kept.
#include "files/host_replace_file.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "testsupport/file_tree.h"

using files::fileOps;
using files::ReplaceFile;

namespace {

namespace fs = std::filesystem;
using filetree::Tree;

const std::string NEW_BYTES = "the new content";

int toParent = -1;       // the child tells the parent it is inside its write
int wake[2] = {-1, -1};  // the program's own handler wakes the held write through it
volatile sig_atomic_t handled = 0;

int64_t HeldWrite(int fd, const void* data, size_t size) {
    char byte = 'w';
    if (::write(toParent, &byte, 1) != 1) return -1;
    ssize_t got;
    do got = ::read(wake[0], &byte, 1);
    while (got < 0 && errno == EINTR);
    return ::write(fd, data, size);
}

extern "C" void ProgramsOwnHandler(int) {
    handled = 1;
    const char byte = 'h';
    const ssize_t put = ::write(wake[1], &byte, 1);
    (void)put;
}

struct Ended {
    int signal = 0;  // that ended the child, or 0
    int status = -1;
};

// Runs ReplaceFile("TARGET") in a child, sends signal once it is inside its write.
Ended ReplaceInChild(int signal, bool ownHandler) {
    int up[2];
    if (::pipe(up) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(up[0]);
        toParent = up[1];
        if (::pipe(wake) != 0) ::_exit(2);
        struct sigaction action = {};
        action.sa_handler = ownHandler ? ProgramsOwnHandler : SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
        fileOps.write = HeldWrite;
        std::string reason;
        const bool replaced = ReplaceFile("TARGET", NEW_BYTES.data(), NEW_BYTES.size(), reason);
        ::_exit(replaced && handled == (ownHandler ? 1 : 0) ? 0 : 1);
    }
    ::close(up[1]);
    char byte;
    ssize_t got;
    do got = ::read(up[0], &byte, 1);
    while (got < 0 && errno == EINTR);
    if (got == 1) ::kill(pid, signal);
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    ::close(up[0]);
    Ended ended;
    if (WIFSIGNALED(wstatus)) ended.signal = WTERMSIG(wstatus);
    if (WIFEXITED(wstatus)) ended.status = WEXITSTATUS(wstatus);
    return ended;
}

TEST(ReplaceFileStopSignal, TheTemporaryGoesWithTheProcessAndTheProgramsOwnHandlerIsKept) {
    struct Case {
        const char* label;
        int signal;
        bool existed;
        bool ownHandler;
    };
    // clang-format off
    const Case cases[] = {
        {"SIGTERM, a new file", SIGTERM, false, false},
        {"SIGTERM, a file replaced", SIGTERM, true, false},
        {"SIGINT, a new file", SIGINT, false, false},
        {"SIGINT, a file replaced", SIGINT, true, false},
        {"SIGHUP, a file replaced", SIGHUP, true, false},
        {"SIGTERM handled by the program", SIGTERM, true, true},
        {"SIGINT handled by the program", SIGINT, false, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        filetree::ScratchFolder box("replace-stopped");
        const fs::path previous = fs::current_path();
        fs::current_path(box.root);
        const Tree before = c.existed ? Tree{{"TARGET", "the old content"}} : Tree{};
        filetree::WriteTree(box.root, before);
        const Ended ended = ReplaceInChild(c.signal, c.ownHandler);
        if (c.ownHandler) {
            EXPECT_EQ(ended.signal, 0);
            EXPECT_EQ(ended.status, 0) << "the replacement finished, and the program's handler ran";
            EXPECT_EQ(filetree::ReadTree(box.root), (Tree{{"TARGET", NEW_BYTES}}));
        } else {
            EXPECT_EQ(ended.signal, c.signal);
            EXPECT_EQ(filetree::ReadTree(box.root), before) << "the old file, and no temporary";
        }
        fs::current_path(previous);
    }
}

}  // namespace
