// A private X server for window tests: an Xvfb of its own, on a display number
// the server picks itself (so parallel test runs never meet), started by the test
// and stopped with it; and the X tools (xdotool, ImageMagick's import) run against
// it, each bounded in time. Header-only; POSIX calls.
#pragma once
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/child_process.h"

namespace xserver {

using std::chrono::milliseconds;

// The full path of a program on PATH, or empty.
inline std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string folder = rest.substr(0, colon);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        const std::filesystem::path candidate = std::filesystem::path(folder.empty() ? "." : folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

// The programs a window test needs; the names of those that are missing.
inline std::vector<std::string> MissingPrograms(const std::vector<std::string>& names) {
    std::vector<std::string> missing;
    for (const std::string& name : names)
        if (FindProgram(name).empty()) missing.push_back(name);
    return missing;
}

class PrivateXServer {
public:
    PrivateXServer() = default;
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;
    ~PrivateXServer() { Stop(); }

    // Starts Xvfb with one screen of the given size at 24-bit colour, listening on
    // no network port; its messages go to logFile. False with a reason when the
    // server did not come up within the time.
    bool Start(const std::string& screen, const std::filesystem::path& logFile, std::string& reason,
               milliseconds timeout = milliseconds(20000)) {
        const std::string xvfb = FindProgram("Xvfb");
        if (xvfb.empty()) {
            reason = "Xvfb is not installed";
            return false;
        }
        childproc::Options options;
        // -displayfd 1: the server takes the first free display number and writes it
        // to standard output once it accepts connections.
        options.argv = {"/bin/sh", "-c",   "exec \"$0\" -displayfd 1 -screen 0 \"$1\" -nolisten tcp -noreset 2>\"$2\"",
                        xvfb,      screen, logFile.string()};
        server_ = childproc::Start(options);
        if (server_.pid < 0) {
            reason = "cannot start Xvfb";
            return false;
        }
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (number.find('\n') == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) {
                reason = "Xvfb gave no display number within the time; see " + logFile.string();
                Stop();
                return false;
            }
            pollfd fd{server_.outFd, POLLIN, 0};
            if (::poll(&fd, 1, int(left)) <= 0) continue;
            char chunk[64];
            const ssize_t got = ::read(server_.outFd, chunk, sizeof chunk);
            if (got <= 0) {
                reason = "Xvfb ended at start-up; see " + logFile.string();
                Stop();
                return false;
            }
            number.append(chunk, size_t(got));
        }
        display_ = ":" + number.substr(0, number.find('\n'));
        configFolder_ = logFile.parent_path() / "xdg-config";
        return true;
    }

    void Stop() {
        if (server_.pid <= 0) return;
        childproc::Kill(server_, SIGTERM);
        childproc::Result ended = childproc::Finish(server_, milliseconds(10000));
        (void)ended;  // Finish kills it outright when it does not go within the time
    }

    const std::string& Display() const { return display_; }

    // The environment changes for a program that is to use this server only. The
    // program also gets a configuration and a data folder of its own (beside the
    // server's log), so that the user's settings never change what a test sees and
    // nothing a test does reaches the user's files.
    std::vector<std::pair<std::string, std::optional<std::string>>> Environment() const {
        return {{"DISPLAY", display_},
                {"WAYLAND_DISPLAY", std::nullopt},
                {"SDL_VIDEODRIVER", "x11"},
                {"XDG_CONFIG_HOME", configFolder_.string()},
                {"XDG_DATA_HOME", DataFolder().string()},
                {"XDG_RUNTIME_DIR", (configFolder_.parent_path() / "xdg-runtime").string()}};
    }

    const std::filesystem::path& ConfigFolder() const { return configFolder_; }
    std::filesystem::path DataFolder() const { return configFolder_.parent_path() / "xdg-data"; }

    // Runs an X tool against this server, bounded in time.
    childproc::Result Run(const std::string& program, const std::vector<std::string>& args,
                          milliseconds timeout = milliseconds(20000)) const {
        childproc::Options options;
        options.argv = {FindProgram(program)};
        options.argv.insert(options.argv.end(), args.begin(), args.end());
        options.environment = Environment();
        return childproc::Run(options, timeout);
    }

private:
    childproc::Started server_;
    std::string display_;
    std::filesystem::path configFolder_;
};

}  // namespace xserver
