#include "zmdtool/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string Reason() { return std::strerror(errno); }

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
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes bytes to a new temporary file beside path; its name goes to temporary.
bool WriteTemporary(const OutputFile& file, std::string* temporary, std::string* error) {
    std::string name = file.path + ".tmp-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        *error = "cannot write " + file.path + ": " + Reason();
        return false;
    }
    *temporary = name;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const bool wrote = ::fchmod(fd, 0666 & ~mask) == 0 && WriteAll(fd, file.bytes) && ::fsync(fd) == 0;
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (wrote && closed) return true;
    if (!wrote) errno = writeErrno;
    *error = "cannot write " + file.path + ": " + Reason();
    return false;
}

void SyncFolder(const std::string& path) {
    const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* error) {
    bytes->clear();
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        *error = "cannot read " + path + ": " + Reason();
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        *error = "cannot read " + path + ": " + (S_ISDIR(info.st_mode) ? std::string("it is a folder") : Reason());
        ::close(fd);
        return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            *error = "cannot read " + path + ": " + Reason();
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        bytes->append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

bool WriteFilesAtomically(const std::vector<OutputFile>& files, std::string* error) {
    std::vector<std::string> temporaries;
    bool good = true;
    for (const OutputFile& file : files) {
        std::string temporary;
        good = WriteTemporary(file, &temporary, error);
        if (!temporary.empty()) temporaries.push_back(temporary);
        if (!good) break;
    }
    for (size_t i = 0; good && i < files.size(); ++i) {
        if (::rename(temporaries[i].c_str(), files[i].path.c_str()) != 0) {
            *error = "cannot write " + files[i].path + ": " + Reason();
            good = false;
            break;
        }
        temporaries[i].clear();
        SyncFolder(files[i].path);
    }
    for (const std::string& temporary : temporaries) {
        if (!temporary.empty()) ::unlink(temporary.c_str());
    }
    return good;
}
