#include "starsift/host/host_file_services.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return FileServices::NO_FILE;
    // A folder opens for reading like a file but reads as nothing: a folder named
    // STARMAP.BIN would pass for an empty star map. It is no file of the run.
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return FileServices::NO_FILE;
    }
    return fd;
}

}  // namespace

FileServices::Handle HostFileServices::OpenReadOnly(const std::string& path) {
    return OpenRetrying(path, O_RDONLY);
}

FileServices::Handle HostFileServices::OpenReadWrite(const std::string& path) {
    return OpenRetrying(path, O_RDWR);
}

FileServices::Handle HostFileServices::Create(const std::string& path) {
    return OpenRetrying(path, O_RDWR | O_CREAT | O_EXCL, 0666);
}

int64_t HostFileServices::ReadAt(Handle file, int64_t offset, void* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(file, static_cast<char*>(buffer) + done, size - done, off_t(offset + int64_t(done)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += size_t(n);
    }
    return int64_t(done);
}

int64_t HostFileServices::WriteAt(Handle file, int64_t offset, const void* buffer, size_t size) {
    ssize_t n;
    do {
        n = ::pwrite(file, buffer, size, off_t(offset));
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : int64_t(n);
}

int64_t HostFileServices::Length(Handle file) {
    struct stat st;
    if (::fstat(file, &st) != 0) return -1;
    return int64_t(st.st_size);
}

bool HostFileServices::Close(Handle file) {
    // On Linux the descriptor is released even when close is interrupted.
    return ::close(file) == 0 || errno == EINTR;
}

bool HostFileServices::Remove(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}
