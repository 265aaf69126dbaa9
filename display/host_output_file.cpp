#include "display/host_output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::string Reason(const char* what, const char* path, int error) {
    return std::string("cannot ") + what + " " + path + ": " + std::strerror(error);
}

// The permission bits a file created by a plain open for writing would get.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool Finish(std::FILE* file, bool written, const char* path, std::string& reason) {
    const int writeError = errno;
    if (!written && reason.empty()) reason = Reason("write", path, writeError);
    if (std::fclose(file) != 0 && written) {
        reason = Reason("write", path, errno);
        return false;
    }
    return written;
}

bool WriteThrough(const char* path, const std::function<bool(std::FILE*, std::string&)>& writeTo, std::string& reason) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        reason = Reason("create", path, errno);
        return false;
    }
    reason.clear();
    return Finish(file, writeTo(file, reason), path, reason);
}

}  // namespace

bool WriteOutputFile(const char* path, const std::function<bool(std::FILE* file, std::string& reason)>& writeTo,
                     std::string& reason) {
    // Only a plain file is replaced; anything else that stands at the path (a link,
    // a device such as /dev/null, a pipe) is written through, as a plain open would.
    struct stat before;
    const bool existed = ::lstat(path, &before) == 0;
    if (existed && !S_ISREG(before.st_mode)) return WriteThrough(path, writeTo, reason);

    // Asked the way a plain open for writing asks (a missing folder, a folder in
    // the way, no permission), without touching the bytes of a file that is there.
    const int probe = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (probe < 0) {
        reason = Reason("create", path, errno);
        return false;
    }
    ::close(probe);

    std::string temporary = std::string(path) + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    std::FILE* file = nullptr;
    if (fd >= 0 && ::fchmod(fd, existed ? (before.st_mode & 07777) : NewFileMode()) == 0) file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        reason = Reason("create", path, errno);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
        }
        if (!existed) ::unlink(path);
        return false;
    }

    reason.clear();
    bool ok = Finish(file, writeTo(file, reason), path, reason);
    if (ok && ::rename(temporary.c_str(), path) != 0) {
        reason = Reason("write", path, errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        if (!existed) ::unlink(path);
    }
    return ok;
}
