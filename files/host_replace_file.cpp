#include "files/host_replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include "files/terminal_text.h"

namespace files {

namespace {

// ---- Temporaries removed when a stop signal ends the process ----
//
// A temporary that is being written is noted here, so that SIGTERM, SIGINT or
// SIGHUP arriving while the program does not handle that signal itself removes it
// before the process ends by that signal. Only async-signal-safe work happens in
// the handler: the paths are fixed-size copies, and a slot is read only while its
// state says it holds a whole path.

constexpr int TEMPORARY_SLOTS = 16;
constexpr int STOP_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

enum SlotState : int { SLOT_FREE, SLOT_FILLING, SLOT_ARMED };

struct TemporarySlot {
    std::atomic<int> state{SLOT_FREE};
    char path[PATH_MAX] = {};
};

static_assert(std::atomic<int>::is_always_lock_free, "a slot's state is read in a signal handler");

TemporarySlot temporarySlots[TEMPORARY_SLOTS];

extern "C" void RemoveTemporariesAndEnd(int signal) {
    const int error = errno;
    for (TemporarySlot& slot : temporarySlots)
        if (slot.state.load() == SLOT_ARMED) ::unlink(slot.path);
    // Ends the process by the same signal, as whoever sent it expects: it is
    // blocked while this handler runs and delivered, now by default, on return.
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    ::raise(signal);
    errno = error;
}

// Takes over the stop signals that would end the process as they stand (their
// default action); a signal the program handles or ignores is left to it, and its
// own handler decides how a write in progress ends.
void GuardStopSignals() {
    for (const int signal : STOP_SIGNALS) {
        struct sigaction current = {};
        if (::sigaction(signal, nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction action = {};
        action.sa_handler = RemoveTemporariesAndEnd;
        sigemptyset(&action.sa_mask);
        for (const int other : STOP_SIGNALS) sigaddset(&action.sa_mask, other);
        ::sigaction(signal, &action, nullptr);
    }
}

// The slot now holding path, or -1 when all are taken (the temporary is then
// left to the next replacement's clean-up, as after a kill).
int NoteTemporary(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < TEMPORARY_SLOTS; ++i) {
        TemporarySlot& slot = temporarySlots[i];
        int expected = SLOT_FREE;
        if (!slot.state.compare_exchange_strong(expected, SLOT_FILLING)) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.state.store(SLOT_ARMED);
        return i;
    }
    return -1;
}

// The temporary is gone from its name (renamed, or removed): nothing to clean up.
void ForgetTemporary(int& slot) {
    if (slot < 0) return;
    temporarySlots[slot].state.store(SLOT_FREE);
    slot = -1;
}

int CreateNew(const char* path, unsigned mode) {
    int fd;
    do fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
    while (fd < 0 && errno == EINTR);
    return fd;
}

int64_t Write(int fd, const void* data, size_t size) {
    ssize_t n;
    do n = ::write(fd, data, size);
    while (n < 0 && errno == EINTR);
    return n;
}

// The folder part of path, "." when it has none.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int SyncFolder(const char* path) {
    const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    errno = error;
    return result;
}

std::string Reason(const char* what, const std::string& path, int error) {
    return std::string("cannot ") + what + " " + safetext::TerminalText(path) + ": " + std::strerror(error);
}

const char* PutVerb(const Replacement& file) { return file.existed ? "replace" : "create"; }

// Follows a chain of links by hand, so that a link to a file not there yet leads
// to that file's name too. 0, or -1 with errno for a link that cannot be followed.
int FollowLinks(const std::string& path, std::string* target) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            *target = current;
            return 0;
        }
        char buffer[4096];
        const ssize_t n = ::readlink(current.c_str(), buffer, sizeof buffer);
        if (n < 0) return -1;
        if (n == 0 || size_t(n) == sizeof buffer) {
            errno = ENAMETOOLONG;
            return -1;
        }
        std::string next(buffer, size_t(n));
        const size_t slash = current.find_last_of('/');
        if (next[0] != '/' && slash != std::string::npos) next = current.substr(0, slash + 1) + next;
        current = next;
    }
    errno = ELOOP;
    return -1;
}

// The process id in a temporary's name "NAME.tmp-PID-N" of the file called name,
// or 0 when entry is no such name.
pid_t WriterOf(const std::string& entry, const std::string& name) {
    const std::string prefix = name + ".tmp-";
    if (entry.compare(0, prefix.size(), prefix) != 0) return 0;
    const std::string rest = entry.substr(prefix.size());
    const size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || dash > 9 || dash + 1 == rest.size()) return 0;
    for (size_t i = 0; i < rest.size(); ++i)
        if (i != dash && (rest[i] < '0' || rest[i] > '9')) return 0;
    return static_cast<pid_t>(std::stol(rest.substr(0, dash)));
}

bool IsRunning(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Removes the temporaries of target whose writer is gone: its process id is no
// running process, and nobody holds the lock a writer holds while it writes (so a
// writer in another process-id namespace is left alone too).
void RemoveLeftTemporaries(const std::string& target) {
    const std::string folder = FolderOf(target);
    const std::string name = NameOf(target);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t writer = WriterOf(entry->d_name, name);
        if (writer <= 0 || IsRunning(writer)) continue;
        const std::string path = folder + "/" + entry->d_name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info;
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

// Fails the replacement: the reason for errno as it is now, the temporary removed.
bool Fail(Replacement& file, const char* what, std::string& reason) {
    reason = Reason(what, file.path, errno);
    AbandonReplacement(file);
    return false;
}

}  // namespace

FileOps fileOps = {CreateNew, Write, ::fsync, ::close, ::rename, ::unlink, SyncFolder, ::link};

bool BeginReplacement(const std::string& path, Replacement& file, std::string& reason) {
    file = Replacement{};
    file.path = path;
    if (FollowLinks(path, &file.target) != 0) {
        reason = Reason("replace", path, errno);
        return false;
    }
    struct stat info;
    if (::lstat(file.target.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            reason = Reason("create", path, errno);
            return false;
        }
    } else {
        file.existed = true;
        if (!S_ISREG(info.st_mode)) {
            reason = "cannot replace " + safetext::TerminalText(path) + ": " +
                     (file.target == path ? std::string("it") : safetext::TerminalText(file.target)) + " is " +
                     FileKindText(info.st_mode) + ", not a regular file";
            return false;
        }
        // A write-protected file stays, as a plain open for writing would leave it.
        if (::access(file.target.c_str(), W_OK) != 0) {
            reason = Reason("replace", path, errno);
            return false;
        }
    }

    RemoveLeftTemporaries(file.target);

    // A new file is created as a plain create would make it; a replaced one starts
    // private and gets the old file's bits once it is the process's own.
    // Each name is noted before it is created, so a stop signal at any point
    // after the create finds it.
    GuardStopSignals();
    const std::string stem = file.target + ".tmp-" + std::to_string(::getpid()) + "-";
    for (int n = 1; n <= 1000 && file.fd < 0; ++n) {
        file.temporary = stem + std::to_string(n);
        file.guardSlot = NoteTemporary(file.temporary);
        file.fd = fileOps.createNew(file.temporary.c_str(), file.existed ? 0600 : 0666);
        if (file.fd < 0) {
            const int error = errno;
            ForgetTemporary(file.guardSlot);
            errno = error;
            if (error != EEXIST) break;
        }
    }
    if (file.fd < 0) {
        file.temporary.clear();
        return Fail(file, PutVerb(file), reason);
    }
    ::flock(file.fd, LOCK_EX);  // advisory: tells a later writer this one is alive
    if (file.existed) {
        // Owner and group stay the writer's where it may not give them.
        if (info.st_uid != ::geteuid() || info.st_gid != ::getegid()) {
            const int given = ::fchown(file.fd, info.st_uid, info.st_gid);
            (void)given;
        }
        if (::fchmod(file.fd, info.st_mode & 0777) != 0) return Fail(file, PutVerb(file), reason);
    }
    return true;
}

bool WriteReplacement(Replacement& file, const void* data, size_t size, std::string& reason) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const int64_t n = fileOps.write(file.fd, bytes, size);
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return Fail(file, "write", reason);
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool FinishReplacement(Replacement& file, std::string& reason) {
    if (fileOps.sync(file.fd) != 0) return Fail(file, "write", reason);
    const int fd = file.fd;
    file.fd = -1;  // closed, whatever close says
    if (fileOps.close(fd) != 0) return Fail(file, "write", reason);
    return true;
}

bool CommitReplacement(Replacement& file, std::string& reason) {
    if (fileOps.rename(file.temporary.c_str(), file.target.c_str()) != 0) return Fail(file, PutVerb(file), reason);
    ForgetTemporary(file.guardSlot);
    file.temporary.clear();
    fileOps.syncFolder(file.target.c_str());
    return true;
}

PlaceOutcome PlaceNewFile(Replacement& file, std::string& reason) {
    if (fileOps.link(file.temporary.c_str(), file.target.c_str()) != 0) {
        const int error = errno;
        Fail(file, "create", reason);
        if (error == EEXIST) return PlaceOutcome::ALREADY_THERE;
        if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS) return PlaceOutcome::NOT_SUPPORTED;
        return PlaceOutcome::FAILED;
    }
    // The file is in place under its name; the temporary name is only a second
    // one. Should it stay, a later writer removes it once this one is gone.
    fileOps.remove(file.temporary.c_str());
    ForgetTemporary(file.guardSlot);
    file.temporary.clear();
    fileOps.syncFolder(file.target.c_str());
    return PlaceOutcome::PLACED;
}

void AbandonReplacement(Replacement& file) {
    const int error = errno;
    if (file.fd >= 0) fileOps.close(file.fd);
    file.fd = -1;
    if (!file.temporary.empty()) fileOps.remove(file.temporary.c_str());
    ForgetTemporary(file.guardSlot);
    file.temporary.clear();
    errno = error;
}

bool ReplaceFile(const std::string& path, const void* data, size_t size, std::string& reason) {
    Replacement file;
    return BeginReplacement(path, file, reason) && WriteReplacement(file, data, size, reason) &&
           FinishReplacement(file, reason) && CommitReplacement(file, reason);
}

const char* FileKindText(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a plain file";
}

}  // namespace files
