/*
 * Reads files in pieces at given offsets and writes outputs through the replacement functions,
 * keeping the reason of a failure as text. A SourceFile is opened first and then lends out a
 * source that reads through it. An OutputFile goes through Open, any number of Writes and one
 * Commit, and a failed step makes the later ones return false.
 */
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

ReadOutcome SourceFile::Open(const std::string& path, std::string& error) {
    // Without blocking: a FIFO in the file's place must not hold the program up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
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
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Kept only now that all checks have passed; the failures above close their own descriptor.
    fd_ = fd;
    length_ = int64_t(st.st_size);
    return ReadOutcome::Read;
}

ByteSource SourceFile::Source() {
    ByteSource source;
    if (fd_ < 0) return source;
    source.exists = true;
    source.length = length_;
    // May give fewer bytes than asked, and 0 at the end of the file. Only an interrupted call is
    // repeated.
    source.read = [this](int64_t offset, uint8_t* out, int64_t size) -> int64_t {
        for (;;) {
            const ssize_t n = ::pread(fd_, out, size_t(size), off_t(offset));
            if (n >= 0) return int64_t(n);
            if (errno == EINTR) continue;
            error_ = std::strerror(errno);
            return -1;
        }
    };
    return source;
}

OutputFile::~OutputFile() {
    if (open_) AbandonReplacement(file_);
}

bool OutputFile::Open(const std::string& target) {
    open_ = BeginReplacement(target, file_, error_);
    return open_;
}

bool OutputFile::Write(const void* data, size_t size) {
    if (!open_) return false;
    open_ = WriteReplacement(file_, data, size, error_);
    return open_;
}

bool OutputFile::Commit() {
    if (!open_) return false;
    // Cleared first, so the destructor does not abandon a replacement already handed to these two
    // calls, and a second Commit returns false.
    open_ = false;
    return FinishReplacement(file_, error_) && CommitReplacement(file_, error_);
}

}  // namespace starmap
