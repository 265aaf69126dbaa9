// The file services the run needs, as a narrow seam: the host supplies the real
// ones (host_file_services), tests wrap them to make a write or a close fail.
// All reads and writes name their absolute offset; a write is one single write.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class FileServices {
public:
    using Handle = int;                        // NO_FILE when an open fails
    static constexpr Handle NO_FILE = -1;

    virtual ~FileServices() = default;
    virtual Handle OpenReadOnly(const std::string& path) = 0;
    // An existing file, for reading and writing, its contents kept.
    virtual Handle OpenReadWrite(const std::string& path) = 0;
    // A new empty file with normal attributes; fails when the file exists.
    virtual Handle Create(const std::string& path) = 0;
    // Bytes read at offset (fewer at the end of the file), or -1 on error.
    virtual int64_t ReadAt(Handle file, int64_t offset, void* buffer, size_t size) = 0;
    // Bytes written at offset by one write, or -1 on error.
    virtual int64_t WriteAt(Handle file, int64_t offset, const void* buffer, size_t size) = 0;
    // Length of the file in bytes, or -1 on error.
    virtual int64_t Length(Handle file) = 0;
    virtual bool Close(Handle file) = 0;
    virtual bool Remove(const std::string& path) = 0;
};
