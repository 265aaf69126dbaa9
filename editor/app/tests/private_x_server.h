// A private X server for window tests: an Xvfb of its own, on a display number
// the server picks itself (so parallel test runs never meet), started by the test
// and stopped with it; the X tools (xdotool, ImageMagick's import) run against
// it, each bounded in time; and the wait for a program's window, which follows
// the server's notices of new windows and changed properties (through xcb, whose
// names are all prefixed, so that no macro reaches the including file) instead
// of looking again every half second as xdotool's search --sync does.
// Header-only; POSIX calls.
#pragma once
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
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

// What the wait knows of a window at the top of the server's tree.
struct WindowFacts {
    uint32_t id = 0;
    std::string name;  // _NET_WM_NAME, or WM_NAME when it has none
    int64_t pid = -1;  // _NET_WM_PID, or -1
    bool viewable = false;
};

namespace detail {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

inline xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

inline std::optional<std::string> Property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                           xcb_atom_t type) {
    if (property == XCB_ATOM_NONE) return std::nullopt;
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1 << 16), nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
    const char* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return std::string(bytes, size_t(xcb_get_property_value_length(reply.get())));
}

}  // namespace detail

// Waits until a window at the top of the tree of the server on `display` is one
// `wanted` takes and its program answers a _NET_WM_PING through its event loop,
// as SDL's programs do: so the window is the one the program goes on with, not
// one it showed and then replaced (SDL makes the window anew for an OpenGL
// renderer). Gives its id, or 0 when none came within the time. Each notice of
// a new, mapped or changed window looks at every window again; the interest in a
// window's notices is taken before its properties are read, so no change falls
// between the two.
inline uint32_t AwaitWindow(const std::string& display, const std::function<bool(const WindowFacts&)>& wanted,
                            std::chrono::milliseconds timeout) {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(display.c_str(), &screenNumber);
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection(c, xcb_disconnect);
    if (xcb_connection_has_error(c)) return 0;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) return 0;
    const xcb_window_t root = screens.data->root;
    // The answers to a ping come to the root window as substructure notices.
    const uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootEvents);
    const xcb_atom_t netName = detail::Atom(c, "_NET_WM_NAME"), utf8 = detail::Atom(c, "UTF8_STRING"),
                     netPid = detail::Atom(c, "_NET_WM_PID"), protocols = detail::Atom(c, "WM_PROTOCOLS"),
                     ping = detail::Atom(c, "_NET_WM_PING");
    std::vector<xcb_window_t> pinged;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const detail::Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
        if (!tree) return 0;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const xcb_window_t window = children[i];
            const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &events);
            WindowFacts facts;
            facts.id = window;
            std::optional<std::string> name = detail::Property(c, window, netName, utf8);
            if (!name) name = detail::Property(c, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
            facts.name = name.value_or("");
            const std::optional<std::string> pid = detail::Property(c, window, netPid, XCB_ATOM_CARDINAL);
            if (pid && pid->size() >= 4) {
                uint32_t value = 0;
                std::memcpy(&value, pid->data(), 4);
                facts.pid = value;
            }
            const detail::Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
            facts.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            if (!wanted(facts) || std::find(pinged.begin(), pinged.end(), window) != pinged.end()) continue;
            // The ping of the window-manager protocols: the program sends it back to
            // the root window once its event loop reads it.
            xcb_client_message_event_t message = {};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = window;
            message.type = protocols;
            message.data.data32[0] = ping;
            message.data.data32[1] = XCB_CURRENT_TIME;
            message.data.data32[2] = window;
            xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
            pinged.push_back(window);
        }
        xcb_flush(c);
        // The notices: an answered ping ends the wait; any other looks again.
        bool noticed = false, waited = false;
        for (;;) {
            xcb_generic_event_t* event = waited ? xcb_poll_for_event(c) : xcb_poll_for_queued_event(c);
            if (event == nullptr) {
                if (noticed) break;
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0) return 0;
                pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
                if (::poll(&fd, 1, int(left.count())) < 0 || xcb_connection_has_error(c)) return 0;
                waited = true;
                continue;
            }
            noticed = true;
            uint32_t answered = 0;
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* reply = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (reply->type == protocols && reply->data.data32[0] == ping) answered = reply->data.data32[2];
            }
            std::free(event);
            if (answered != 0 && std::find(pinged.begin(), pinged.end(), answered) != pinged.end()) return answered;
        }
    }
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

    // The first window whose title matches the extended regular expression
    // `title` (as xdotool search --name takes it): its id in decimal, or empty
    // when none came within the time.
    std::string AwaitWindowNamed(const std::string& title, milliseconds timeout) const {
        const std::regex pattern(title, std::regex::extended);
        const uint32_t id = AwaitWindow(
            display_, [&](const WindowFacts& w) { return std::regex_search(w.name, pattern); }, timeout);
        return id != 0 ? std::to_string(id) : std::string();
    }

    // The first window of process `pid` that is on the screen (xdotool search
    // --onlyvisible --pid): its id in decimal, or empty.
    std::string AwaitVisibleWindowOf(pid_t pid, milliseconds timeout) const {
        const uint32_t id = AwaitWindow(
            display_, [&](const WindowFacts& w) { return w.pid == pid && w.viewable; }, timeout);
        return id != 0 ? std::to_string(id) : std::string();
    }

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
