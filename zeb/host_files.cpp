// The message files on a POSIX file system.
//
// The message file appears whole or not at all: the message is written and
// flushed under a temporary name in the data folder and then linked in as
// ZEB.TXT, which fails when ZEB.TXT exists, so testing for it and creating it are
// one step and of runs started together exactly one creates it. A game that polls
// the folder never finds it empty or half written, and a run killed part of the
// way leaves no ZEB.TXT (its temporary is removed by a later run). Where the file
// system has no hard links, the file is created exclusively and written in place.
//
// Buffer entries are appended under an exclusive lock on the buffer file, which
// every ZEB takes, so entries of runs at once never interleave; an entry that
// does not go out whole (the disk is full, a size limit) is cut off again, so the
// buffer holds whole entries only, and the run fails.
//
// Either file that is there but not a regular file (a folder, device, FIFO,
// socket, or a link to one) is refused before it is opened for writing: a
// FIFO would block the run, a device swallow the message.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "files/host_replace_file.h"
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

// Writes all bytes, going on after short writes; false when one fails.
bool WriteAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t written;
        do written = ::write(fd, data, left);
        while (written < 0 && errno == EINTR);
        if (written <= 0) return false;
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

// On a file system without hard links: exclusive create, then the bytes; a
// message that did not go out whole is removed again.
CreateOutcome CreateInPlace(const std::string& path, std::string_view bytes) {
    const int fd = OpenRetrying(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
    if (fd < 0) return errno == EEXIST ? CreateOutcome::ALREADY_EXISTS : CreateOutcome::FAILED;
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written) {
        ::unlink(path.c_str());
        return CreateOutcome::FAILED;
    }
    return CreateOutcome::CREATED;
}

CreateOutcome CreateNew(std::string_view name, std::string_view bytes) {
    const std::string path = DataPath(name);
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0) {
        // A waiting message is a regular file, or a link to one.
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return CreateOutcome::ALREADY_EXISTS;
        return CreateOutcome::FAILED;
    }
    Replacement file;
    std::string reason;
    if (!BeginReplacement(path, file, reason) || !WriteReplacement(file, bytes.data(), bytes.size(), reason) ||
        !FinishReplacement(file, reason))
        return CreateOutcome::FAILED;
    switch (PlaceNewFile(file, reason)) {
        case PlaceOutcome::PLACED: return CreateOutcome::CREATED;
        case PlaceOutcome::ALREADY_THERE: return CreateOutcome::ALREADY_EXISTS;
        case PlaceOutcome::NOT_SUPPORTED: return CreateInPlace(path, bytes);
        case PlaceOutcome::FAILED: break;
    }
    return CreateOutcome::FAILED;
}

bool AppendOnce(std::string_view name, std::string_view bytes) {
    const std::string path = DataPath(name);
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return false;
    // Not blocking, should a FIFO have taken the name since.
    const int fd = OpenRetrying(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK);
    if (fd < 0) return false;
    int locked;
    do locked = ::flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    bool appended = false;
    if (locked == 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        const off_t before = info.st_size;  // nobody else appends while the lock is held
        appended = WriteAll(fd, bytes) && ::fsync(fd) == 0;
        if (!appended) {
            const int cut = ::ftruncate(fd, before);  // the run fails either way
            (void)cut;
        }
    }
    const bool closed = ::close(fd) == 0;
    return appended && closed;
}

}  // namespace

MessageFileOps HostMessageFiles() { return {CreateNew, AppendOnce}; }
