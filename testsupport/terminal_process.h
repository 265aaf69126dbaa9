// Runs a program on a pseudo-terminal, the way a user at a terminal runs it:
// standard input and output are the terminal (its controlling terminal, in a
// session of its own), standard error is a pipe kept apart. The test holds the
// master side to read what the terminal shows and to type keys, and keeps a copy
// of the terminal side open, so the terminal's modes can be read while the
// program runs and after it has ended. Every wait is bounded. Header-only;
// POSIX and Linux calls.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/child_process.h"

namespace terminal {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A new pseudo terminal: the controlling side (master) and the terminal itself.
// False when the system gives none.
inline bool OpenPseudoTerminal(int& master, int& terminal) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return false;
    const char* name = ::ptsname(master);
    terminal = name ? ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    return terminal >= 0;
}

class TerminalProcess {
public:
    TerminalProcess() = default;
    TerminalProcess(const TerminalProcess&) = delete;
    TerminalProcess& operator=(const TerminalProcess&) = delete;
    ~TerminalProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int ignored = 0;
            ::waitpid(pid_, &ignored, 0);
        }
        childproc::CloseFd(master_);
        childproc::CloseFd(terminal_);
        childproc::CloseFd(errors_);
    }

    // Starts argv[0] with the given arguments in folder; environment as for
    // childproc (set or remove variables, the rest inherited). False with reason
    // when the terminal or the process could not be made.
    bool Start(const childproc::Options& options, std::string& reason) {
        if (!OpenPseudoTerminal(master_, terminal_)) return Fail(reason, "a pseudo terminal");
        const winsize size{24, 80, 0, 0};
        ::ioctl(terminal_, TIOCSWINSZ, &size);
        int err[2];
        if (::pipe2(err, O_CLOEXEC) != 0) return Fail(reason, "pipe");

        std::vector<std::string> args = options.argv;
        std::vector<std::string> env = childproc::ChildEnvironment(options);
        std::vector<char*> argv = childproc::Pointers(args);
        std::vector<char*> envp = childproc::Pointers(env);
        const std::string folder = options.folder.string();
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only async-signal-safe calls between fork and exec.
            if (::setsid() < 0 || ::ioctl(terminal_, TIOCSCTTY, 0) != 0) ::_exit(childproc::SETUP_FAILED);
            if (::dup2(terminal_, 0) < 0 || ::dup2(terminal_, 1) < 0 || ::dup2(err[1], 2) < 0)
                ::_exit(childproc::SETUP_FAILED);
            if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(childproc::SETUP_FAILED);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(childproc::EXEC_FAILED);
        }
        ::close(err[1]);
        errors_ = err[0];
        if (pid_ < 0) return Fail(reason, "fork");
        ::fcntl(master_, F_SETFL, O_NONBLOCK);
        ::fcntl(errors_, F_SETFL, O_NONBLOCK);
        return true;
    }

    // What the terminal has shown so far (output as the terminal delivers it,
    // so a line break arrives as CR LF).
    const std::string& Shown() const { return shown_; }
    const std::string& Errors() const { return errorText_; }

    // Reads until the shown text ends with tail or the time is up; true when it does.
    bool ReadUntilEndsWith(const std::string& tail, milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        while (!EndsWith(shown_, tail) && Clock::now() < deadline) Pump(deadline);
        return EndsWith(shown_, tail);
    }

    // Waits until the program is blocked reading its standard input (its main
    // thread in read on descriptor 0, as /proc/PID/syscall shows it), then reads
    // all it has shown: everything it wrote before it began to wait for a key.
    // False when it ended first or the time ran out.
    bool WaitUntilReadingInput(milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        const std::string syscall = "/proc/" + std::to_string(pid_) + "/syscall";
        while (Running() && Clock::now() < deadline) {
            std::ifstream state(syscall);
            long number = -1;
            std::string descriptor;
            if (state >> number >> descriptor && number == SYS_read && descriptor == "0x0") {
                // The terminal hands on what was written before the read at once.
                Pump(Clock::now());
                return true;
            }
            Pump(Clock::now());
            ::sched_yield();
        }
        return false;
    }

    // Types bytes as keys on the terminal.
    bool Type(const std::string& keys) { return ::write(master_, keys.data(), keys.size()) == ssize_t(keys.size()); }

    bool Running() {
        if (pid_ <= 0) return false;
        int status = 0;
        const pid_t got = ::waitpid(pid_, &status, WNOHANG);
        if (got == 0) return true;
        if (got == pid_) Reaped(status);
        return false;
    }

    // Waits for the program to end, reading its output meanwhile; true when it
    // ended in time. exitStatus() is then its exit status (-1 after a signal).
    bool WaitForExit(milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        while (Running()) {
            if (Clock::now() >= deadline) return false;
            Pump(Clock::now() + milliseconds(20));
        }
        // What it wrote last is still in the terminal and the pipe.
        Pump(Clock::now() + milliseconds(50));
        return true;
    }
    int exitStatus() const { return exitStatus_; }

    // Bytes typed that nobody has read yet (what a shell would get next), or -1.
    int UnreadInput() const {
        int count = -1;
        return ::ioctl(terminal_, FIONREAD, &count) == 0 ? count : -1;
    }

    // The terminal's modes as the program has set them (or left them).
    bool Modes(termios& modes) const { return ::tcgetattr(terminal_, &modes) == 0; }

private:
    static bool EndsWith(const std::string& text, const std::string& tail) {
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    }
    bool Fail(std::string& reason, const char* what) {
        reason = std::string(what) + " failed: " + std::strerror(errno);
        return false;
    }
    void Reaped(int status) {
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid_ = -1;
    }
    // One wait for output until the deadline, then everything that is there is read.
    void Pump(Clock::time_point deadline) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {errors_, POLLIN, 0}};
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        const int ready = ::poll(fds, errors_ >= 0 ? 2 : 1, int(left > 0 ? left : 0));
        if (ready <= 0) return;
        char chunk[4096];
        for (;;) {
            const ssize_t got = ::read(master_, chunk, sizeof chunk);
            if (got <= 0) break;
            shown_.append(chunk, size_t(got));
        }
        if (errors_ >= 0) {
            for (;;) {
                const ssize_t got = ::read(errors_, chunk, sizeof chunk);
                if (got == 0) childproc::CloseFd(errors_);
                if (got <= 0) break;
                errorText_.append(chunk, size_t(got));
            }
        }
    }

    pid_t pid_ = -1;
    int master_ = -1;
    int terminal_ = -1;
    int errors_ = -1;
    int exitStatus_ = -1;
    std::string shown_;
    std::string errorText_;
};

// The text as a terminal with the usual output settings shows it: each line break
// comes as carriage return and line feed.
inline std::string AsShown(const std::string& text) {
    std::string shown;
    for (char c : text) {
        if (c == '\n') shown += '\r';
        shown += c;
    }
    return shown;
}

}  // namespace terminal
