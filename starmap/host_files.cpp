#include "starmap/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace starmap {

using files::AbandonReplacement;
using files::BeginReplacement;
using files::CommitReplacement;
using files::FinishReplacement;
using files::WriteReplacement;

SourceFile::~SourceFile() {
    if (fd_ >= 0) ::close(fd_);
}

SourceOpen SourceFile::Open(const std::string& path, std::string& reason) {
    // Without blocking: a FIFO in the file's place must not hold the program up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        reason = std::strerror(errno);
        return errno == ENOENT ? SourceOpen::Absent : SourceOpen::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        reason = S_ISDIR(st.st_mode) ? "is a folder" : "is no regular file";
        ::close(fd);
        return SourceOpen::Failed;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    length_ = int64_t(st.st_size);
    return SourceOpen::Read;
}

ByteSource SourceFile::Source() {
    ByteSource source;
    if (fd_ < 0) return source;
    source.exists = true;
    source.length = length_;
    source.read = [this](int64_t offset, uint8_t* out, int64_t size) -> int64_t {
        for (;;) {
            const ssize_t n = ::pread(fd_, out, size_t(size), off_t(offset));
            if (n >= 0) return int64_t(n);
            if (errno == EINTR) continue;
            reason_ = std::strerror(errno);
            return -1;
        }
    };
    return source;
}

OutputFile::~OutputFile() {
    if (open_) AbandonReplacement(file_);
}

bool OutputFile::Open(const std::string& target, std::string& reason) {
    open_ = BeginReplacement(target, file_, reason);
    return open_;
}

bool OutputFile::Write(const void* data, size_t size) {
    if (!open_) return false;
    open_ = WriteReplacement(file_, data, size, reason_);
    return open_;
}

bool OutputFile::Commit(std::string& reason) {
    if (!open_) {
        reason = reason_;
        return false;
    }
    open_ = false;
    return FinishReplacement(file_, reason) && CommitReplacement(file_, reason);
}

}  // namespace starmap
