// The file services the run needs, as a narrow seam: the host supplies the real
// ones (host_file_services), tests wrap them to make a write or a close fail.
// All reads and writes name their absolute offset; a write is one single write.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace starsift {

class FileServices {
public:
    using Handle = int;  // NO_FILE when an open fails
    static constexpr Handle NO_FILE = -1;

    // Why the last open or create failed.
    enum class OpenFailure {
        None,
        Missing,       // no such file
        Exists,        // create: the file is there already
        NotRegular,    // a FIFO, a device or a folder: refused, never opened for use
        LinkOutside,   // read-write: a link to a file outside the folder it lies in
        LinkDangling,  // read-write: a link to nothing
        ReadOnly,      // read-write: the file is there but may not be written
        Other,
    };
    enum class LockState { Held, Busy, Failed };

    virtual ~FileServices() = default;
    // Only regular files open: anything else is refused (NotRegular) without
    // waiting for it or reading from it.
    virtual Handle OpenReadOnly(const std::string& path) = 0;
    // An existing file, for reading and writing, its contents kept. A symbolic
    // link opens only when it leads to a file inside the folder it lies in (the
    // data folder): one that leads outside it or to nothing is refused.
    virtual Handle OpenReadWrite(const std::string& path) = 0;
    // A new empty file with normal attributes; fails when the file exists.
    virtual Handle Create(const std::string& path) = 0;
    virtual OpenFailure LastOpenFailure() const = 0;
    // Where the symbolic link at path leads, as the link says; empty when path is
    // no link (or the services know no links).
    virtual std::string LinkTarget(const std::string&) { return {}; }
    // Bytes read at offset (fewer at the end of the file), or -1 on error.
    virtual int64_t ReadAt(Handle file, int64_t offset, void* buffer, size_t size) = 0;
    // Bytes written at offset by one write, or -1 on error.
    virtual int64_t WriteAt(Handle file, int64_t offset, const void* buffer, size_t size) = 0;
    // The offset no write may reach past (a file-size limit such as RLIMIT_FSIZE),
    // or -1 for none: a write across it would come up short.
    virtual int64_t FileSizeLimit() { return -1; }
    // Length of the file in bytes, or -1 on error.
    virtual int64_t Length(Handle file) = 0;
    // Cuts the file to length bytes.
    virtual bool Truncate(Handle file, int64_t length) = 0;
    // An exclusive advisory lock on the open file, taken without waiting; it
    // lasts until the file is closed. Busy while another process holds one.
    virtual LockState TryLock(Handle file) = 0;
    // Whether path still names the file open as `file`: another run may have
    // removed or replaced it while this one waited for its lock.
    virtual bool StillAt(Handle file, const std::string& path) = 0;
    virtual bool Close(Handle file) = 0;
    virtual bool Remove(const std::string& path) = 0;
};

}  // namespace starsift
