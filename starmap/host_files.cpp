#include "starmap/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

ReadOutcome ReadWholeFile(const std::string& path, FileBytes& bytes, std::string& error) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return errno == ENOENT ? ReadOutcome::Absent : ReadOutcome::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "is a folder" : "is no regular file";
        ::close(fd);
        return ReadOutcome::Failed;
    }
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return ReadOutcome::Failed;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    return ReadOutcome::Read;
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void OutputFile::Fail(const std::string& what) {
    if (error_.empty()) error_ = what + ": " + std::strerror(errno);
}

bool OutputFile::Open(const std::string& target) {
    target_ = target;
    std::vector<char> name(target.begin(), target.end());
    const char* tail = ".partial-XXXXXX";
    name.insert(name.end(), tail, tail + std::strlen(tail) + 1);
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) {
        Fail("cannot create a file beside " + target);
        return false;
    }
    temporary_ = name.data();
    // mkstemp makes the file private; a picture is as readable as other new files.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
    return true;
}

bool OutputFile::Write(const void* data, size_t size) {
    if (fd_ < 0 || !error_.empty()) return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            Fail("cannot write " + target_);
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool OutputFile::Commit() {
    if (fd_ < 0 || !error_.empty()) return false;
    if (::fsync(fd_) != 0) {
        Fail("cannot write " + target_);
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        Fail("cannot write " + target_);
        return false;
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        Fail("cannot rename the new file to " + target_);
        return false;
    }
    temporary_.clear();
    return true;
}
