// The run's file services on a POSIX host: raw bytes, no translation, positional
// reads and writes. Files are opened without blocking and kept only when they are
// regular files, so a FIFO or a device in a file's place is refused at once.
// Create makes a new file only, so it never empties one that could not be opened,
// and never follows a link. OpenReadWrite follows a link only to a file inside
// the link's own folder, and tells a file it may not write (ReadOnly). The lock
// is flock's, which other runs respect.
#pragma once
#include "starsift/files/file_services.h"

namespace starsift {

class HostFileServices : public starsift::FileServices {
public:
    Handle OpenReadOnly(const std::string& path) override;
    Handle OpenReadWrite(const std::string& path) override;
    Handle Create(const std::string& path) override;
    OpenFailure LastOpenFailure() const override { return last_failure_; }
    std::string LinkTarget(const std::string& path) override;
    int64_t ReadAt(Handle file, int64_t offset, void* buffer, size_t size) override;
    int64_t WriteAt(Handle file, int64_t offset, const void* buffer, size_t size) override;
    // RLIMIT_FSIZE as the process has it, read once.
    int64_t FileSizeLimit() override;
    int64_t Length(Handle file) override;
    bool Truncate(Handle file, int64_t length) override;
    LockState TryLock(Handle file) override;
    bool StillAt(Handle file, const std::string& path) override;
    bool Close(Handle file) override;
    bool Remove(const std::string& path) override;

private:
    Handle Open(const std::string& path, int flags, unsigned mode);
    OpenFailure last_failure_ = OpenFailure::None;
    int last_errno_ = 0;
    int64_t size_limit_ = -2;  // -2: not read yet
};

}  // namespace starsift
