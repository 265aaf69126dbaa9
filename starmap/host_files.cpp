/*
 * Reads whole regular files into memory and writes output through a temporary that replaces its
 * target on Commit. An OutputFile goes through Open, Write and Commit in that order; open_ records
 * whether it may still be written, and error_ keeps the reason when a step fails.
 */
#include "starmap/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

ReadOutcome ReadWholeFile(const std::string& path, FileBytes& bytes, std::string& error) {
    bytes.clear();
    // Without blocking: a FIFO in the file's place must not hold the program up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        // Only a missing path counts as Absent; a refused permission, for instance, is Failed.
        return errno == ENOENT ? ReadOutcome::Absent : ReadOutcome::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "is a folder" : "is no regular file";
        ::close(fd);
        return ReadOutcome::Failed;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            ::close(fd);
            // bytes may hold the part read so far, so callers use it only on Read.
            return ReadOutcome::Failed;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    return ReadOutcome::Read;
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
    // Cleared before finishing, so the destructor does not abandon the replacement after Commit
    // has dealt with it, and a second Commit returns false.
    open_ = false;
    return FinishReplacement(file_, error_) && CommitReplacement(file_, error_);
}
