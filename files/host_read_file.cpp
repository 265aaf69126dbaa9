#include "files/host_read_file.h"
#include "files/host_replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/terminal_text.h"

namespace files {

namespace {

ReadOutcome NotRegular(const std::string& path, mode_t mode, std::string& reason) {
    reason = safetext::TerminalText(path) + " is " + FileKindText(mode) + ", not a regular file";
    return ReadOutcome::NOT_REGULAR;
}

ReadOutcome Unreadable(const std::string& path, int error, std::string& reason) {
    reason = "cannot read " + safetext::TerminalText(path) + ": " + std::strerror(error);
    return ReadOutcome::UNREADABLE;
}

}  // namespace

ReadOutcome ReadRegularFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                            std::string& reason) {
    bytes.clear();
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return ReadOutcome::MISSING;
        return Unreadable(path, errno, reason);
    }
    if (!S_ISREG(info.st_mode)) return NotRegular(path, info.st_mode, reason);

    // Not blocking, in case something else has taken the name since.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return ReadOutcome::MISSING;
        return Unreadable(path, errno, reason);
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = errno;
        ::close(fd);
        return S_ISREG(info.st_mode) ? Unreadable(path, error, reason) : NotRegular(path, info.st_mode, reason);
    }
    const size_t expected = static_cast<size_t>(info.st_size) < maxBytes ? static_cast<size_t>(info.st_size) : maxBytes;
    bytes.reserve(expected);
    uint8_t buffer[65536];
    while (bytes.size() < maxBytes) {
        const size_t room = maxBytes - bytes.size();
        const ssize_t n = ::read(fd, buffer, room < sizeof buffer ? room : sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            bytes.clear();
            return Unreadable(path, error, reason);
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return ReadOutcome::READ;
}

}  // namespace files
