// Reading an input file whole, on a POSIX host, the way the programs here read the
// files a user gives them: only a regular file is read (links followed), anything
// else at the path is refused before it could block the reader (a FIFO with no
// writer) or feed it for ever (a device such as /dev/zero); and no more than a
// given number of bytes is read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace files {

enum class ReadOutcome : uint8_t {
    READ,         // bytes holds the file's first bytes, up to the limit
    MISSING,      // nothing is at the path (or a link leads to nothing)
    UNREADABLE,   // a file is there but cannot be read; reason says why
    NOT_REGULAR,  // a folder, device, FIFO or socket is there; reason says which
};

// Reads at most maxBytes of the file at path into bytes (empty on anything but
// READ). Reasons: "cannot read PATH: ..." or "PATH is a FIFO, not a regular file".
ReadOutcome ReadRegularFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes, std::string& reason);

}  // namespace files
