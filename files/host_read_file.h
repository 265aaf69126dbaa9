// Reading an input file whole, on a POSIX host, the way the programs here read the
// files a user gives them: only a regular file is read (links followed), anything
// else at the path is refused before it could block the reader (a FIFO with no
// writer) or feed it for ever (a device such as /dev/zero); and no more than a
// given number of bytes is read.
//
// A caller with messages of its own words them from FileFacts (the errno, the
// kind of file found, the length); the reasons given here are the plain ones.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace files {

enum class ReadOutcome : uint8_t {
    READ,         // bytes holds the file's first bytes, up to the limit
    MISSING,      // nothing is at the path (or a link leads to nothing)
    UNREADABLE,   // a file is there but cannot be read (or is too long); reason says why
    NOT_REGULAR,  // a folder, device, FIFO or socket is there; reason says which
};

// What a file longer than the limit gets.
enum class LongerFile : uint8_t {
    READ_THE_START,  // its first maxBytes bytes are read; facts.length tells its length
    REFUSE,          // nothing of it is read: UNREADABLE, facts.tooLong
};

// What a read found beside the bytes.
struct FileFacts {
    // READ: the file's whole length. Reading stops at the limit, so a longer file's
    // length is its size as it was opened (never less than what was read): a file
    // growing while it is read never keeps the reader going.
    // UNREADABLE with tooLong: the file's size.
    uint64_t length = 0;
    mode_t mode = 0;       // NOT_REGULAR: the mode of what is there
    int error = 0;         // MISSING, UNREADABLE: the errno (0 when tooLong)
    bool tooLong = false;  // REFUSE: the file holds more than maxBytes bytes
    bool grew = false;     // ... it was within the limit when opened and grew past it while read
};

// Reads at most maxBytes of the file at path into bytes (empty on anything but
// READ). Reasons: "cannot read PATH: ..." or "PATH is a FIFO, not a regular file";
// for a file refused as too long "cannot read PATH: it holds N bytes, more than
// the M read" (or "... it grew past M bytes while read").
ReadOutcome ReadRegularFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes, std::string& reason);
ReadOutcome ReadRegularFile(const std::string& path, size_t maxBytes, LongerFile longer, std::vector<uint8_t>& bytes,
                            FileFacts& facts, std::string& reason);
ReadOutcome ReadRegularFile(const std::string& path, size_t maxBytes, LongerFile longer, std::string& bytes,
                            FileFacts& facts, std::string& reason);

// The checks of a read with LongerFile::REFUSE and nothing read, for a file that
// something else reads afterwards: READ (and facts.length its size) when the
// file at path is a regular file of at most maxBytes bytes that can be opened.
ReadOutcome CheckRegularFile(const std::string& path, size_t maxBytes, FileFacts& facts, std::string& reason);

// The same checks, with the file left open for a caller that reads it itself, as
// much of it as it needs: READ with descriptor (close-on-exec; the caller closes
// it) and facts.length the file's size as it was opened.
ReadOutcome OpenRegularFile(const std::string& path, size_t maxBytes, int& descriptor, FileFacts& facts,
                            std::string& reason);

}  // namespace files
