#include "starsift/host/host_file_services.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace starsift {

namespace {

FileServices::OpenFailure FailureOf(int error) {
    switch (error) {
        case ENOENT: return FileServices::OpenFailure::Missing;
        case EEXIST: return FileServices::OpenFailure::Exists;
        default: return FileServices::OpenFailure::Other;
    }
}

// The real path of path, or empty.
std::string RealPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return {};
    std::string result = real;
    std::free(real);
    return result;
}

// Whether the file path leads to lies in the folder path names it in, or below.
bool LeadsIntoItsFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string real_folder = RealPath(folder), real_file = RealPath(path);
    if (real_folder.empty() || real_file.empty()) return false;
    if (real_folder == "/") return true;
    return real_file.size() > real_folder.size() && real_file.compare(0, real_folder.size(), real_folder) == 0 &&
           real_file[real_folder.size()] == '/';
}

}  // namespace

FileServices::Handle HostFileServices::Open(const std::string& path, int flags, unsigned mode) {
    // Something other than a regular file in a file's place is refused before it is
    // opened (a device may act on an open), and again after, should it have been
    // swapped in between. A FIFO would block the open and every read; a folder
    // reads as nothing and would pass for an empty file.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        last_failure_ = OpenFailure::NotRegular;
        return NO_FILE;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode_t(mode));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        last_errno_ = errno;
        last_failure_ = FailureOf(errno);
        return NO_FILE;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        last_failure_ = OpenFailure::NotRegular;
        return NO_FILE;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        ::close(fd);
        last_failure_ = OpenFailure::Other;
        return NO_FILE;
    }
    last_failure_ = OpenFailure::None;
    return fd;
}

FileServices::Handle HostFileServices::OpenReadOnly(const std::string& path) { return Open(path, O_RDONLY, 0); }

FileServices::Handle HostFileServices::OpenReadWrite(const std::string& path) {
    // A result file that is a link is written only where it stays in the data
    // folder: a link to a file elsewhere would have the run overwrite that file.
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
            last_failure_ = OpenFailure::LinkDangling;
            return NO_FILE;
        }
        if (!LeadsIntoItsFolder(path)) {
            last_failure_ = OpenFailure::LinkOutside;
            return NO_FILE;
        }
    }
    const Handle handle = Open(path, O_RDWR, 0);
    if (handle == NO_FILE && last_failure_ == OpenFailure::Other &&
        (last_errno_ == EACCES || last_errno_ == EPERM || last_errno_ == EROFS) && ::lstat(path.c_str(), &st) == 0)
        last_failure_ = OpenFailure::ReadOnly;
    return handle;
}

std::string HostFileServices::LinkTarget(const std::string& path) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    return n > 0 ? std::string(target, size_t(n)) : std::string();
}

FileServices::Handle HostFileServices::Create(const std::string& path) {
    // O_EXCL: a name that exists, a link included, is never followed or emptied.
    return Open(path, O_RDWR | O_CREAT | O_EXCL, 0666);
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

int64_t HostFileServices::FileSizeLimit() {
    if (size_limit_ == -2) {
        rlimit limit{};
        const bool limited = ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
                             limit.rlim_cur <= rlim_t(INT64_MAX);
        size_limit_ = limited ? int64_t(limit.rlim_cur) : -1;
    }
    return size_limit_;
}

int64_t HostFileServices::Length(Handle file) {
    struct stat st;
    if (::fstat(file, &st) != 0) return -1;
    return int64_t(st.st_size);
}

bool HostFileServices::Truncate(Handle file, int64_t length) {
    int result;
    do {
        result = ::ftruncate(file, off_t(length));
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

FileServices::LockState HostFileServices::TryLock(Handle file) {
    int result;
    do {
        result = ::flock(file, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return LockState::Held;
    return errno == EWOULDBLOCK ? LockState::Busy : LockState::Failed;
}

bool HostFileServices::StillAt(Handle file, const std::string& path) {
    struct stat open_file, named;
    return ::fstat(file, &open_file) == 0 && ::stat(path.c_str(), &named) == 0 && open_file.st_dev == named.st_dev &&
           open_file.st_ino == named.st_ino;
}

bool HostFileServices::Close(Handle file) {
    // On Linux the descriptor is released even when close is interrupted.
    return ::close(file) == 0 || errno == EINTR;
}

bool HostFileServices::Remove(const std::string& path) { return ::unlink(path.c_str()) == 0; }

}  // namespace starsift
