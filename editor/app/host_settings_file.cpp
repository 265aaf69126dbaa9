#include "editor/app/host_settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor/core/messages.h"

namespace {
// A settings file is a few lines; anything longer is not one.
constexpr size_t MAX_SETTINGS_BYTES = 64 * 1024;

void Say(const std::string& path, const std::string& what) { facetine::Say("facetine: " + path + ": " + what); }

// Makes every missing folder of path's parent, private to the user as the XDG rules
// ask of the folders they create.
bool MakeParentFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += size_t(wrote);
    }
    return true;
}

// Writes the defaults under a temporary name and links it into place, so the file
// appears whole or not at all and one made meanwhile by another editor is kept.
void WriteDefaults(const std::string& path) {
    if (!MakeParentFolders(path)) {
        Say(path, std::string("cannot make its folder: ") + std::strerror(errno));
        return;
    }
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        Say(path, std::string("cannot write the defaults: ") + std::strerror(errno));
        return;
    }
    // mkstemp makes the file private; a settings file is as readable as any new file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0644 & ~mask);
    const bool written = WriteAll(fd, WindowSettingsText(WindowSettings{})) && ::fsync(fd) == 0;
    const int savedErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        Say(path, std::string("cannot write the defaults: ") + std::strerror(written ? errno : savedErrno));
    } else if (::link(temporary.c_str(), path.c_str()) != 0 && errno != EEXIST) {
        Say(path, std::string("cannot write the defaults: ") + std::strerror(errno));
    }
    ::unlink(temporary.c_str());
}

// The file's bytes; false with a reason when it is not a regular file or cannot be read.
bool ReadSettings(const std::string& path, std::string& text, std::string& reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        reason = "not a regular file";
        return false;
    }
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            reason = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (got == 0) break;
        text.append(chunk, size_t(got));
        if (text.size() > MAX_SETTINGS_BYTES) {
            reason = "longer than " + std::to_string(MAX_SETTINGS_BYTES) + " bytes";
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}
}  // namespace

std::string SettingsFilePath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/facetine/settings.ini";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/.config/facetine/settings.ini";
    return {};
}

WindowSettings LoadWindowSettings(const std::string& path) {
    if (path.empty()) return WindowSettings{};
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) WriteDefaults(path);
    std::string text, reason;
    if (!ReadSettings(path, text, reason)) {
        Say(path, "cannot be read (" + reason + "); the defaults are used");
        return WindowSettings{};
    }
    std::vector<SettingsProblem> problems;
    const WindowSettings settings = ParseWindowSettings(text, problems);
    for (const SettingsProblem& problem : problems)
        Say(path, "line " + std::to_string(problem.line) + ": " + problem.reason + "; the line is skipped");
    return settings;
}
