/*
 * Reads files through POSIX calls and writes sets of output files through replacements. Add takes
 * one target through begin, write and finish; Commit then puts them all in place. Replacements
 * still held in files_ when the set ends are abandoned.
 */
#include "zmdtool/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Reads errno, so it must run before ::close, which can change it.
std::string Failure(const char* what, const std::string& path) {
    return std::string("cannot ") + what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

bool ReadFileBytes(const std::string& path, size_t maxBytes, std::string* bytes, int64_t* length,
                   std::string* error) {
    bytes->clear();
    *length = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = Failure("read", path);
        return false;
    }
    struct stat info {};
    // Opening a folder read-only succeeds, so it has to be detected here.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        *error = "cannot read " + path + ": it is a folder";
        ::close(fd);
        return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = Failure("read", path);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        // Reading goes on once bytes is full, to count the length: with maxBytes 10, a 25-byte
        // file gives 10 bytes and length 25.
        const size_t room = maxBytes - bytes->size();
        bytes->append(buffer, static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room);
        *length += n;
    }
    ::close(fd);
    return true;
}

OutputSet::~OutputSet() {
    for (Replacement& file : files_) AbandonReplacement(file);
}

bool OutputSet::Add(const std::string& target, const void* bytes, size_t size, std::string* error) {
    // The entry joins files_ before any step can fail, so the destructor covers a half-made one
    // too.
    files_.emplace_back();
    Replacement& file = files_.back();
    return BeginReplacement(target, file, *error) && WriteReplacement(file, bytes, size, *error) &&
           FinishReplacement(file, *error);
}

bool OutputSet::Commit(std::string* error) {
    for (Replacement& file : files_)
        if (!CommitReplacement(file, *error)) return false;
    // Emptied only after every commit succeeded, leaving the destructor nothing to abandon.
    files_.clear();
    return true;
}
