// The message files on a POSIX file system. The message file is created with
// O_CREAT | O_EXCL, so testing for it and creating it are one step: of runs
// started together exactly one creates it and the others see it exists. Buffer
// entries are appended through O_APPEND with a single write each, which the
// kernel places at the end of the file as one piece. Every write is checked:
// a message that cannot be written whole is reported as not delivered.
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "zeb/host.h"

namespace {

std::string DataPath(std::string_view name) {
    std::string path = "../data/";
    path += name;
    return path;
}

int OpenRetrying(const std::string& path, int flags) {
    int fd;
    do fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Retried only when a signal came before any byte went out.
ssize_t WriteRetrying(int fd, const char* data, size_t size) {
    ssize_t written;
    do written = ::write(fd, data, size);
    while (written < 0 && errno == EINTR);
    return written;
}

CreateOutcome CreateNew(std::string_view name, std::string_view bytes) {
    const std::string path = DataPath(name);
    const int fd = OpenRetrying(path, O_WRONLY | O_CREAT | O_EXCL);
    if (fd < 0) return errno == EEXIST ? CreateOutcome::ALREADY_EXISTS : CreateOutcome::FAILED;
    // The new file belongs to this run alone, so a short write may be continued.
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = WriteRetrying(fd, data, left);
        if (written <= 0) break;
        data += written;
        left -= static_cast<size_t>(written);
    }
    // A message that did not go out whole (the disk is full, a size limit) must
    // not reach the game as a broken one: the file is removed again and the run
    // fails as when the file cannot be created.
    if (::close(fd) != 0 || left > 0) {
        ::unlink(path.c_str());
        return CreateOutcome::FAILED;
    }
    return CreateOutcome::CREATED;
}

bool AppendOnce(std::string_view name, std::string_view bytes) {
    const int fd = OpenRetrying(DataPath(name), O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0) return false;
    // Never continued after a short write: a second write could land behind
    // another run's entry and split this one. An entry that did not go out
    // whole fails the run like a buffer file that cannot be opened.
    const ssize_t written = WriteRetrying(fd, bytes.data(), bytes.size());
    const bool closed = ::close(fd) == 0;
    return closed && written == static_cast<ssize_t>(bytes.size());
}

}  // namespace

MessageFileOps HostMessageFiles() { return {CreateNew, AppendOnce}; }
