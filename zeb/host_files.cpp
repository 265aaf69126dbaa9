// The message files on a POSIX file system.
//
// The message file appears whole or not at all: the message is written and
// flushed under a temporary name in the data folder and then linked in as
// ZEB.TXT, which fails when ZEB.TXT exists, so testing for it and creating it are
// one step and of runs started together exactly one creates it. A game that polls
// the folder never finds it empty or half written, and a run killed part of the
// way leaves no ZEB.TXT (its temporary is removed by a later run). Where the file
// system has no hard links, the file is created exclusively and written in place.
//
// A buffer entry goes in the same way: under an exclusive lock on the buffer file,
// which every ZEB takes, the buffer's bytes and the new entry are written to a
// temporary copy beside it, flushed, and renamed over the buffer. So entries of
// runs at once never interleave, and whatever ends a run (a full disk, a size
// limit, SIGKILL) the buffer is the old one or the new one, whole. A missing
// buffer is created holding its first entry, linked in as the message file is.
// As the rename puts a new file under the name, a run that waited for the lock
// on the file it opened takes the lock again on the file now there; and a buffer
// taken away while its copy was written is not brought back: the entry goes into
// a new buffer instead.
//
// Either file that is there but not a regular file (a folder, device, FIFO,
// socket, or a link to one) is refused before it is opened for writing: a
// FIFO would block the run, a device swallow the message. A link at either name
// is followed only to a file inside the data folder; one that leads out of it, or
// to nothing, is refused with a line that names it.
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "files/host_replace_file.h"
#include "files/terminal_text.h"
#include "zeb/host.h"

namespace zeb {

using files::AbandonReplacement;
using files::BeginReplacement;
using files::CommitReplacement;
using files::FinishReplacement;
using files::PlaceNewFile;
using files::PlaceOutcome;
using files::Replacement;
using files::WriteReplacement;

namespace {

constexpr const char* DATA_FOLDER = "../data";
constexpr int LOCK_ATTEMPTS = 1000;  // a buffer renamed under a waiting run this often is given up

std::string DataPath(std::string_view name) {
    std::string path = DATA_FOLDER;
    path += '/';
    path += name;
    return path;
}

int OpenRetrying(const std::string& path, int flags) {
    int fd;
    do fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Writes all bytes, going on after short writes; false when one fails.
bool WriteAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t written;
        do written = ::write(fd, data, left);
        while (written < 0 && errno == EINTR);
        if (written <= 0) return false;
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// True when path is no link, or a link that leads to something inside the data
// folder. Otherwise false with a line naming the link and where it leads.
bool LinkStaysInside(const std::string& path, std::string& reason) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
    const std::string leadsTo = n > 0 ? std::string(buffer, size_t(n)) : std::string("?");
    const std::string named = safetext::TerminalText(path) + " is a link to " + safetext::TerminalText(leadsTo);
    const std::string target = RealPath(path);
    if (target.empty()) {
        reason = named + ", which leads to no file";
        return false;
    }
    const std::string folder = RealPath(DATA_FOLDER);
    if (folder.empty() || target.compare(0, folder.size() + 1, folder + "/") != 0) {
        reason = named + ", outside the data folder";
        return false;
    }
    return true;
}

// On a file system without hard links: exclusive create, then the bytes; a
// file that did not get them whole is removed again.
CreateOutcome CreateInPlace(const std::string& path, std::string_view bytes) {
    const int fd = OpenRetrying(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
    if (fd < 0) return errno == EEXIST ? CreateOutcome::ALREADY_EXISTS : CreateOutcome::FAILED;
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written) {
        ::unlink(path.c_str());
        return CreateOutcome::FAILED;
    }
    return CreateOutcome::CREATED;
}

// A file that is not there yet, holding bytes, put under path in one step only
// while nothing has that name.
CreateOutcome PlaceWhole(const std::string& path, std::string_view bytes) {
    Replacement file;
    std::string reason;
    if (!BeginReplacement(path, file, reason) || !WriteReplacement(file, bytes.data(), bytes.size(), reason) ||
        !FinishReplacement(file, reason))
        return CreateOutcome::FAILED;
    switch (PlaceNewFile(file, reason)) {
        case PlaceOutcome::PLACED: return CreateOutcome::CREATED;
        case PlaceOutcome::ALREADY_THERE: return CreateOutcome::ALREADY_EXISTS;
        case PlaceOutcome::NOT_SUPPORTED: return CreateInPlace(path, bytes);
        case PlaceOutcome::FAILED: break;
    }
    return CreateOutcome::FAILED;
}

CreateOutcome CreateNew(std::string_view name, std::string_view bytes, std::string& reason) {
    const std::string path = DataPath(name);
    if (!LinkStaysInside(path, reason)) return CreateOutcome::FAILED;
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0) {
        // A waiting message is a regular file, or a link to one.
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return CreateOutcome::ALREADY_EXISTS;
        return CreateOutcome::FAILED;
    }
    return PlaceWhole(path, bytes);
}

// Whether path still names the file held open as fd.
bool StillAt(int fd, const std::string& path) {
    struct stat held, now;
    return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &now) == 0 && now.st_dev == held.st_dev &&
           now.st_ino == held.st_ino;
}

enum class CopyOutcome : uint8_t { PLACED, FAILED, GONE };

// The locked buffer's bytes, then the entry, into a copy renamed over it. GONE:
// the buffer was taken away (by the game) while the copy was written, so the copy
// is dropped rather than bring back what was taken.
CopyOutcome ReplaceWithEntry(int locked, const std::string& path, std::string_view entry) {
    Replacement file;
    std::string reason;
    if (!BeginReplacement(path, file, reason)) return CopyOutcome::FAILED;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(locked, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            AbandonReplacement(file);
            return CopyOutcome::FAILED;
        }
        if (got == 0) break;
        if (!WriteReplacement(file, chunk, size_t(got), reason)) return CopyOutcome::FAILED;
    }
    if (!WriteReplacement(file, entry.data(), entry.size(), reason) || !FinishReplacement(file, reason))
        return CopyOutcome::FAILED;
    if (!StillAt(locked, path)) {
        AbandonReplacement(file);
        return CopyOutcome::GONE;
    }
    return CommitReplacement(file, reason) ? CopyOutcome::PLACED : CopyOutcome::FAILED;
}

bool AppendOnce(std::string_view name, std::string_view bytes, std::string& reason) {
    const std::string path = DataPath(name);
    if (!LinkStaysInside(path, reason)) return false;
    for (int attempt = 0; attempt < LOCK_ATTEMPTS; ++attempt) {
        struct stat info;
        if (::stat(path.c_str(), &info) != 0) {
            if (errno != ENOENT) return false;
            switch (PlaceWhole(path, bytes)) {
                case CreateOutcome::CREATED: return true;
                case CreateOutcome::ALREADY_EXISTS: continue;  // another run was first: append to its file
                case CreateOutcome::FAILED: return false;
            }
        }
        if (!S_ISREG(info.st_mode)) return false;
        // Not blocking, should a FIFO have taken the name since.
        const int fd = OpenRetrying(path, O_RDONLY | O_NONBLOCK);
        if (fd < 0) {
            if (errno == ENOENT) continue;
            return false;
        }
        int locked;
        do locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        struct stat held;
        if (locked != 0 || ::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(fd);
            return false;
        }
        // The file locked must still be the buffer: a run before this one may have
        // renamed its copy over it while this one waited.
        if (!StillAt(fd, path)) {
            ::close(fd);
            continue;
        }
        const CopyOutcome outcome = ReplaceWithEntry(fd, path, bytes);
        ::close(fd);  // the lock goes with it, after the new buffer is in place
        if (outcome == CopyOutcome::GONE) continue;
        return outcome == CopyOutcome::PLACED;
    }
    return false;
}

}  // namespace

MessageFileOps HostMessageFiles() { return {CreateNew, AppendOnce}; }

}  // namespace zeb
