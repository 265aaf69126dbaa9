// The run's file services on a POSIX host: raw bytes, no translation, positional
// reads and writes. Create makes a new file only, so it never empties one that
// could not be opened.
#pragma once
#include "starsift/files/file_services.h"

class HostFileServices : public FileServices {
public:
    Handle OpenReadOnly(const std::string& path) override;
    Handle OpenReadWrite(const std::string& path) override;
    Handle Create(const std::string& path) override;
    int64_t ReadAt(Handle file, int64_t offset, void* buffer, size_t size) override;
    int64_t WriteAt(Handle file, int64_t offset, const void* buffer, size_t size) override;
    int64_t Length(Handle file) override;
    bool Close(Handle file) override;
    bool Remove(const std::string& path) override;
};
