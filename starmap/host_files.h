// The starmap program's files on the host. The star-map files are only ever
// opened read-only and read in pieces; a chart replaces its file whole, as every output of these
// tools does (files/host_replace_file.h), so a failed write never leaves half a
// picture.
#pragma once
#include <optional>
#include <string>

#include "files/host_replace_file.h"
#include "starmap/map_report.h"

namespace starmap {

enum class ReadOutcome { Read, Absent, Failed };

// A file opened read-only and read in pieces (pread), for a walk in batches: the
// program never holds more of it than a batch. Closed with the object.
class SourceFile {
public:
    SourceFile() = default;
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    ~SourceFile();

    // Opens path; `error` says why it failed. Only a regular file is read.
    ReadOutcome Open(const std::string& path, std::string& error);
    // Reads through this object, which must outlive the source; a source that
    // does not exist when Open did not read.
    ByteSource Source();
    // Why the last read failed.
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    int64_t length_ = 0;
    std::string error_;
};

// A file replaced whole: written under a temporary name beside the target,
// renamed over it by Commit. Dropped uncommitted, the temporary is removed and the
// target is as it was.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    bool Open(const std::string& target);
    // Every byte, or false (and error() tells why); later writes then do nothing.
    bool Write(const void* data, size_t size);
    // Flushes the file to the disk and renames it over the target.
    bool Commit();
    const std::string& error() const { return error_; }

private:
    files::Replacement file_;
    bool open_ = false;
    std::string error_;
};

}  // namespace starmap
