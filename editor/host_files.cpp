// The file-system calls of a save, on a POSIX host.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "editor/file_ops.h"

namespace {

int CreateNew(const char* path, unsigned mode) {
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
}

int64_t Write(int fd, const void* data, size_t size) {
    ssize_t n;
    do n = ::write(fd, data, size);
    while (n < 0 && errno == EINTR);
    return n;
}

int SyncFolder(const char* path) {
    std::string folder(path);
    const size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : folder.substr(0, slash));
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int result = ::fsync(fd);
    ::close(fd);
    return result;
}

int ModeOf(const char* path, unsigned* mode) {
    struct stat info;
    if (::stat(path, &info) != 0) return -1;
    *mode = static_cast<unsigned>(info.st_mode & 07777);
    return 0;
}

// A file that is write-protected is not replaced, as it could not be written over
// in place either.
int MayReplace(const char* path) {
    if (::access(path, F_OK) != 0) return errno == ENOENT ? 0 : -1;
    return ::access(path, W_OK);
}

// Follows a chain of links by hand, so that a link to a file not there yet leads
// to that file's name too.
int FinalPath(const char* path, std::string* target) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            *target = current;
            return 0;
        }
        char buffer[4096];
        const ssize_t n = ::readlink(current.c_str(), buffer, sizeof buffer);
        if (n < 0 || size_t(n) == sizeof buffer) return -1;
        std::string next(buffer, size_t(n));
        const size_t slash = current.find_last_of('/');
        if (next[0] != '/' && slash != std::string::npos) next = current.substr(0, slash + 1) + next;
        current = next;
    }
    errno = ELOOP;
    return -1;
}

}  // namespace

FileOps fileOps = {CreateNew, Write, ::fsync, ::close, ::rename, ::unlink, SyncFolder, ModeOf, MayReplace, FinalPath};
