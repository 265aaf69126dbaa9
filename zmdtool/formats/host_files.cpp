#include "zmdtool/formats/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

using files::AbandonReplacement;
using files::BeginReplacement;
using files::CommitReplacement;
using files::FinishReplacement;
using files::Replacement;
using files::WriteReplacement;

namespace {

std::string Failure(const char* what, const std::string& path) {
    return std::string("cannot ") + what + " " + path + ": " + std::strerror(errno);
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

bool ReadFileBytes(const std::string& path, size_t maxBytes, std::string* bytes, int64_t* length, std::string* error) {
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
    for (Replacement& file : files_) AbandonReplacement(file);
}

bool OutputSet::Add(const std::string& target, const void* bytes, size_t size, std::string* error) {
    files_.emplace_back();
    Replacement& file = files_.back();
    return BeginReplacement(target, file, *error) && WriteReplacement(file, bytes, size, *error) &&
           FinishReplacement(file, *error);
}

bool OutputSet::Commit(std::string* error) {
    for (Replacement& file : files_)
        if (!CommitReplacement(file, *error)) return false;
    files_.clear();
    return true;
}
