/*
 * Opens regular files under a byte limit and reports the findings through an outcome, a FileFacts
 * and a reason. Every entry point goes through OpenChecked, which examines the path before opening
 * it and the descriptor afterwards. It hands over a descriptor only with READ, and whoever gets it
 * must close it or pass it on: ReadInto reads from it and closes it, CheckRegularFile closes it
 * unread, and OpenRegularFile leaves it to its own caller.
 */
#include "files/host_read_file.h"
#include "files/host_replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "files/terminal_text.h"

namespace files {

namespace {

ReadOutcome NotRegular(const std::string& path, mode_t mode, FileFacts& facts, std::string& reason) {
    facts.mode = mode;
    reason = safetext::TerminalText(path) + " is " + FileKindText(mode) + ", not a regular file";
    return ReadOutcome::NOT_REGULAR;
}

// The errno comes in as a value because building the message, or a close before it, may change
// errno itself.
ReadOutcome Unreadable(const std::string& path, int error, FileFacts& facts, std::string& reason) {
    facts.error = error;
    reason = "cannot read " + safetext::TerminalText(path) + ": " + std::strerror(error);
    return ReadOutcome::UNREADABLE;
}

// Leaves reason as it was, so a caller has to word this outcome itself.
ReadOutcome Missing(FileFacts& facts) {
    facts.error = ENOENT;
    return ReadOutcome::MISSING;
}

// Opens the regular file at path for reading, after the checks every read makes:
// READ with the descriptor and the file's size, else the outcome and nothing open.
ReadOutcome OpenChecked(const std::string& path, size_t maxBytes, LongerFile longer, FileFacts& facts,
                        std::string& reason, int& descriptor, uint64_t& size) {
    facts = FileFacts{};
    struct stat info;
    // Looking before opening keeps a FIFO or device that is already there from being opened at
    // all.
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return Missing(facts);
        return Unreadable(path, errno, facts, reason);
    }
    if (!S_ISREG(info.st_mode)) return NotRegular(path, info.st_mode, facts, reason);

    // Not blocking, in case something else has taken the name since.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return Missing(facts);
        return Unreadable(path, errno, facts, reason);
    }
    // The name may lead elsewhere by now, so the type is checked again on what was really opened.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = errno;
        ::close(fd);
        return S_ISREG(info.st_mode) ? Unreadable(path, error, facts, reason)
                                     : NotRegular(path, info.st_mode, facts, reason);
    }
    // Taken from the descriptor, so it belongs to the file that will be read even if the path is
    // replaced meanwhile.
    size = static_cast<uint64_t>(info.st_size);
    // A file of exactly maxBytes bytes passes.
    if (longer == LongerFile::REFUSE && size > maxBytes) {
        ::close(fd);
        facts.tooLong = true;
        facts.length = size;
        reason = "cannot read " + safetext::TerminalText(path) + ": it holds " + std::to_string(size) +
                 " bytes, more than the " + std::to_string(maxBytes) + " read";
        return ReadOutcome::UNREADABLE;
    }
    descriptor = fd;
    return ReadOutcome::READ;
}

// Bytes is a std::vector<uint8_t> or a std::string: the one loop for both.
template <typename Bytes>
ReadOutcome ReadInto(const std::string& path, size_t maxBytes, LongerFile longer, Bytes& bytes, FileFacts& facts,
                     std::string& reason) {
    bytes.clear();
    int fd = -1;
    uint64_t size = 0;
    const ReadOutcome opened = OpenChecked(path, maxBytes, longer, facts, reason, fd, size);
    if (opened != ReadOutcome::READ) return opened;
    // Capped by the limit, so a huge file read only at its start doesn't reserve its whole size.
    bytes.reserve(size < maxBytes ? size : maxBytes);
    // One byte beyond the limit when refusing, to tell a file that grew past it.
    const size_t reach = longer == LongerFile::REFUSE && maxBytes < SIZE_MAX ? maxBytes + 1 : maxBytes;
    uint8_t buffer[65536];
    // The end of the file stops the loop, not the size seen at opening, since the file may shrink
    // or grow meanwhile.
    while (bytes.size() < reach) {
        const size_t room = reach - bytes.size();
        const ssize_t n = ::read(fd, buffer, room < sizeof buffer ? room : sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            bytes.clear();
            return Unreadable(path, error, facts, reason);
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    // Only REFUSE can get here. With maxBytes 10, reach is 11: a file that grows from 10 to 15
    // bytes yields 11, which proves it too long, and length is given as 11, not 15.
    if (bytes.size() > maxBytes) {
        bytes.clear();
        facts.tooLong = true;
        facts.grew = true;
        facts.length = maxBytes + 1;
        reason = "cannot read " + safetext::TerminalText(path) + ": it grew past " + std::to_string(maxBytes) +
                 " bytes while read";
        return ReadOutcome::UNREADABLE;
    }
    // Below the limit the end was reached, so the count read is the length. At the limit the rest
    // is unread: with maxBytes 100, a file of 250 bytes gives 250, and one that grew from 50 to
    // beyond 100 gives 100.
    facts.length = bytes.size() >= maxBytes ? std::max<uint64_t>(size, bytes.size()) : bytes.size();
    return ReadOutcome::READ;
}

}  // namespace

ReadOutcome ReadRegularFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                            std::string& reason) {
    // These facts are dropped, so callers of this overload aren't told when the file goes on
    // beyond bytes.
    FileFacts facts;
    return ReadInto(path, maxBytes, LongerFile::READ_THE_START, bytes, facts, reason);
}

ReadOutcome ReadRegularFile(const std::string& path, size_t maxBytes, LongerFile longer, std::vector<uint8_t>& bytes,
                            FileFacts& facts, std::string& reason) {
    return ReadInto(path, maxBytes, longer, bytes, facts, reason);
}

ReadOutcome ReadRegularFile(const std::string& path, size_t maxBytes, LongerFile longer, std::string& bytes,
                            FileFacts& facts, std::string& reason) {
    return ReadInto(path, maxBytes, longer, bytes, facts, reason);
}

ReadOutcome CheckRegularFile(const std::string& path, size_t maxBytes, FileFacts& facts, std::string& reason) {
    int fd = -1;
    uint64_t size = 0;
    const ReadOutcome opened = OpenChecked(path, maxBytes, LongerFile::REFUSE, facts, reason, fd, size);
    if (opened != ReadOutcome::READ) return opened;
    ::close(fd);
    facts.length = size;
    return ReadOutcome::READ;
}

ReadOutcome OpenRegularFile(const std::string& path, size_t maxBytes, int& descriptor, FileFacts& facts,
                            std::string& reason) {
    // OpenChecked sets the descriptor only on READ, so after any other outcome it stays -1.
    descriptor = -1;
    uint64_t size = 0;
    const ReadOutcome opened = OpenChecked(path, maxBytes, LongerFile::REFUSE, facts, reason, descriptor, size);
    if (opened == ReadOutcome::READ) facts.length = size;
    return opened;
}

}  // namespace files
