// Faults for the file-system calls of a replacement (files/host_replace_file.h's
// FileOps): each sets one call of the table to fail as a full disk, a refused
// folder or a failing device makes it fail, with its POSIX errno. A test copies the
// working table, sets one fault and puts the working table back afterwards.
#pragma once
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "files/host_replace_file.h"

namespace failing_file_ops {

// A write that writes at most 10 bytes, then fails with ENOSPC on the next call, in
// turn: a short write first, then a full disk.
inline int64_t ShortThenNoSpace(int fd, const void* data, size_t size) {
    static int calls = 0;
    if (++calls % 2 == 1) return ::write(fd, data, size > 10 ? 10 : size);
    errno = ENOSPC;
    return -1;
}

// The temporary cannot be created: EACCES.
inline void FailCreate(files::FileOps& ops) {
    ops.createNew = [](const char*, unsigned) {
        errno = EACCES;
        return -1;
    };
}

// Writes go short, then the disk is full (ShortThenNoSpace).
inline void FailWrite(files::FileOps& ops) { ops.write = ShortThenNoSpace; }

// The flush of the temporary to the disk fails: EIO.
inline void FailSync(files::FileOps& ops) {
    ops.sync = [](int) {
        errno = EIO;
        return -1;
    };
}

// The close fails after closing: EIO.
inline void FailClose(files::FileOps& ops) {
    ops.close = [](int fd) {
        ::close(fd);
        errno = EIO;
        return -1;
    };
}

// The rename over the target fails: EXDEV.
inline void FailRename(files::FileOps& ops) {
    ops.rename = [](const char*, const char*) {
        errno = EXDEV;
        return -1;
    };
}

}  // namespace failing_file_ops
