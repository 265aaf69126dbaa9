#include "zmdtool/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

std::string Failure(const char* what, const std::string& path) {
    return std::string("cannot ") + what + " " + path + ": " + std::strerror(errno);
}

// The folder part of path, "." when it has none.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool SyncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    const int syncErrno = errno;
    ::close(fd);
    errno = syncErrno;
    return synced;
}

void SyncFolder(const std::string& path) {
    const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool OpenRegularFile(const std::string& path, uint64_t maxSize, int* descriptor, int64_t* size, std::string* error) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; the descriptor is
    // refused below before anything is read from it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = Failure("read", path);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        *error = Failure("read", path);
        ::close(fd);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        *error = "cannot read " + path + ": it is a folder";
        ::close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = "cannot read " + path + ": not a regular file";
        ::close(fd);
        return false;
    }
    if (static_cast<uint64_t>(info.st_size) > maxSize) {
        *error = "cannot read " + path + ": it holds " + std::to_string(info.st_size) + " bytes, more than the " +
                 std::to_string(maxSize) + " this tool reads";
        ::close(fd);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    *descriptor = fd;
    *size = static_cast<int64_t>(info.st_size);
    return true;
}

bool ReadFileBytes(const std::string& path, size_t maxBytes, std::string* bytes, int64_t* length,
                   std::string* error) {
    bytes->clear();
    *length = 0;
    int fd = -1;
    int64_t size = 0;
    if (!OpenRegularFile(path, UINT64_MAX, &fd, &size, error)) return false;
    // Reads stop at maxBytes; the length is the file's size then, so that a file
    // growing while it is read never keeps the reader going.
    char buffer[65536];
    for (;;) {
        if (bytes->size() >= maxBytes) {
            *length = std::max<int64_t>(size, static_cast<int64_t>(bytes->size()));
            break;
        }
        const size_t room = maxBytes - bytes->size();
        const ssize_t n = ::read(fd, buffer, room < sizeof buffer ? room : sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = Failure("read", path);
            ::close(fd);
            return false;
        }
        if (n == 0) {
            *length = static_cast<int64_t>(bytes->size());
            break;
        }
        bytes->append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

bool ReadInputFile(const std::string& path, std::string* bytes, std::string* error) {
    bytes->clear();
    int fd = -1;
    int64_t size = 0;
    if (!OpenRegularFile(path, LARGEST_INPUT_FILE, &fd, &size, error)) return false;
    ::close(fd);
    int64_t length = 0;
    if (!ReadFileBytes(path, LARGEST_INPUT_FILE, bytes, &length, error)) return false;
    if (static_cast<uint64_t>(length) > LARGEST_INPUT_FILE) {
        *error = "cannot read " + path + ": it grew past " + std::to_string(LARGEST_INPUT_FILE) + " bytes while read";
        return false;
    }
    return true;
}

OutputSet::~OutputSet() {
    for (const auto& file : files_) ::unlink(file.first.c_str());
}

bool OutputSet::Reserve(const std::string& target, std::string* temporary, std::string* error) {
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        *error = "cannot write " + target + ": it is a folder";
        return false;
    }
    std::string name = target + ".tmp-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        *error = Failure("write", target);
        return false;
    }
    files_.emplace_back(name, target);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const bool moded = ::fchmod(fd, 0666 & ~mask) == 0;
    const int modeErrno = errno;
    if (::close(fd) != 0 || !moded) {
        if (!moded) errno = modeErrno;
        *error = Failure("write", target);
        return false;
    }
    *temporary = name;
    return true;
}

bool OutputSet::Add(const std::string& target, const std::string& bytes, std::string* error) {
    std::string temporary;
    if (!Reserve(target, &temporary, error)) return false;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        *error = Failure("write", target);
        return false;
    }
    const bool wrote = WriteAll(fd, bytes);
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (wrote && closed) return true;
    if (!wrote) errno = writeErrno;
    *error = Failure("write", target);
    return false;
}

bool OutputSet::Commit(std::string* error) {
    for (const auto& file : files_) {
        if (!SyncFile(file.first)) {
            *error = Failure("write", file.second);
            return false;
        }
    }
    while (!files_.empty()) {
        const auto& file = files_.front();
        if (::rename(file.first.c_str(), file.second.c_str()) != 0) {
            *error = Failure("write", file.second);
            return false;
        }
        SyncFolder(file.second);
        files_.erase(files_.begin());
    }
    return true;
}
