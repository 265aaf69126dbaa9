// Runs a program as a child process the way the hardening tests need it: in a
// given folder, with environment changes, bytes on standard input, standard
// output and standard error collected, and optionally under a file-size or an
// address-space limit, with the stop signals at their defaults, or without the
// superuser's right to ignore file permissions (so a read-only file or folder is
// read-only even when the tests run as root), or held at a gate until the test
// lets many children go at once. A started child can be killed at
// any moment. Header-only; POSIX and Linux calls.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <linux/capability.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace childproc {

struct Options {
    std::vector<std::string> argv;  // argv[0] is the program's path
    std::filesystem::path folder;   // the child's current folder
    // Variables to set (a value) or to remove (no value); the rest are inherited.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    std::string input;  // all of standard input; it ends after these bytes
    // RLIMIT_FSIZE in bytes, or -1 for none. SIGXFSZ is ignored in the child, so
    // a write beyond the limit fails (EFBIG) instead of killing the program.
    int64_t fileSizeLimit = -1;
    // RLIMIT_AS in bytes, or -1 for none: the most address space the child may map,
    // for a test that a program works within a memory bound.
    int64_t addressSpaceLimit = -1;
    // SIGINT, SIGTERM and SIGHUP at their default action in the child, whatever the
    // test inherited (a background shell ignores SIGINT), for tests that signal it.
    bool defaultStopSignals = false;
    // Drops CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH for the child and all it runs.
    bool obeyFilePermissions = false;
    // A pipe (both ends) the child waits on before it becomes the program: it
    // closes its copy of the write end and goes on once every write end is closed.
    int gateReadFd = -1, gateWriteFd = -1;
};

struct Result {
    std::string out, err;
    int status = -1;  // exit status, or -1 when the child did not exit
    int signal = 0;   // the signal that ended it, or 0
    bool timedOut = false;
};

struct Started {
    pid_t pid = -1;
    int inFd = -1, outFd = -1, errFd = -1;
    std::string pendingInput;
};

// Exit statuses of the child when it could not become the program.
constexpr int SETUP_FAILED = 125;
constexpr int EXEC_FAILED = 127;

inline std::vector<std::string> ChildEnvironment(const Options& options) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const auto& [name, value] : options.environment)
            if (entry.compare(0, name.size() + 1, name + "=") == 0) replaced = true;
        if (!replaced) env.push_back(entry);
    }
    for (const auto& [name, value] : options.environment)
        if (value) env.push_back(name + "=" + *value);
    return env;
}

inline std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& t : texts) pointers.push_back(t.data());
    pointers.push_back(nullptr);
    return pointers;
}

inline void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Starts the child; its output is read by Finish. pid is -1 when even fork failed.
// SIGPIPE is ignored from here on, for a child that ends without reading its input.
inline Started Start(const Options& options) {
    std::vector<std::string> args = options.argv;
    std::vector<std::string> env = ChildEnvironment(options);
    std::vector<char*> argv = Pointers(args);
    std::vector<char*> envp = Pointers(env);
    const std::string folder = options.folder.string();

    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return {};
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    if (::pipe2(err, O_CLOEXEC) != 0) return {};
    ::signal(SIGPIPE, SIG_IGN);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        // Only async-signal-safe calls between fork and exec.
        if (::dup2(in[0], 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(err[1], 2) < 0) ::_exit(SETUP_FAILED);
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(SETUP_FAILED);
        if (options.fileSizeLimit >= 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(SETUP_FAILED);
        }
        if (options.addressSpaceLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(options.addressSpaceLimit),
                               static_cast<rlim_t>(options.addressSpaceLimit)};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(SETUP_FAILED);
        }
        if (options.defaultStopSignals)
            for (const int stop : {SIGINT, SIGTERM, SIGHUP}) ::signal(stop, SIG_DFL);
        if (options.obeyFilePermissions) {
            // Out of the bounding set, the rights are gone after exec as well.
            for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
                if (::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0 && ::geteuid() == 0) ::_exit(SETUP_FAILED);
        }
        if (options.gateWriteFd >= 0) ::close(options.gateWriteFd);
        if (options.gateReadFd >= 0) {
            char byte;
            ssize_t got;
            do got = ::read(options.gateReadFd, &byte, 1);
            while (got < 0 && errno == EINTR);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(EXEC_FAILED);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (pid < 0) {
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        return {};
    }
    Started started{pid, in[1], out[0], err[0], options.input};
    ::fcntl(started.inFd, F_SETFL, O_NONBLOCK);
    // As much input as the pipe takes goes in at once, so the child is at work
    // from its start even before Finish is called; Finish feeds the rest.
    const ssize_t put = ::write(started.inFd, started.pendingInput.data(), started.pendingInput.size());
    if (put > 0) started.pendingInput.erase(0, static_cast<size_t>(put));
    if (started.pendingInput.empty()) CloseFd(started.inFd);
    return started;
}

inline void Kill(const Started& started, int signal = SIGKILL) {
    if (started.pid > 0) ::kill(started.pid, signal);
}

// Feeds the input, collects both outputs until the child closes them and
// reaps it. A child still running after timeout is killed and marked timedOut.
inline Result Finish(Started& started, std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    Result result;
    if (started.pid < 0) return result;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (started.outFd >= 0 || started.errFd >= 0) {
        pollfd fds[3];
        int n = 0;
        if (started.inFd >= 0) fds[n++] = {started.inFd, POLLOUT, 0};
        if (started.outFd >= 0) fds[n++] = {started.outFd, POLLIN, 0};
        if (started.errFd >= 0) fds[n++] = {started.errFd, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            Kill(started);
            break;
        }
        if (::poll(fds, static_cast<nfds_t>(n), static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        for (int i = 0; i < n; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == started.inFd) {
                const ssize_t put = ::write(started.inFd, started.pendingInput.data(), started.pendingInput.size());
                if (put > 0) started.pendingInput.erase(0, static_cast<size_t>(put));
                if (put < 0 || started.pendingInput.empty()) CloseFd(started.inFd);
                continue;
            }
            char chunk[4096];
            const ssize_t got = ::read(fds[i].fd, chunk, sizeof chunk);
            std::string& into = fds[i].fd == started.outFd ? result.out : result.err;
            if (got > 0) into.append(chunk, static_cast<size_t>(got));
            else if (got == 0 || errno != EINTR) CloseFd(fds[i].fd == started.outFd ? started.outFd : started.errFd);
        }
    }
    CloseFd(started.inFd);
    CloseFd(started.outFd);
    CloseFd(started.errFd);
    int wstatus = 0;
    while (::waitpid(started.pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    started.pid = -1;
    if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
    return result;
}

inline Result Run(const Options& options, std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    Started started = Start(options);
    return Finish(started, timeout);
}

}  // namespace childproc
