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

// What SourceFile::Open found.
enum class SourceOpen { Read, Absent, Failed };

// A file opened read-only and read in pieces (pread), for a walk in batches: the
// program never holds more of it than a batch. Closed with the object.
class SourceFile {
public:
    SourceFile() = default;
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    ~SourceFile();

    // Opens path; reason says why it failed (the errno's text, or what is there). Only a regular file is read.
    SourceOpen Open(const std::string& path, std::string& reason);
    // Reads through this object, which must outlive the source; a source that
    // does not exist when Open did not read.
    ByteSource Source();
    // Why the last read through Source failed (the errno's text).
    const std::string& reason() const { return reason_; }

private:
    int fd_ = -1;
    int64_t length_ = 0;
    std::string reason_;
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

    // False with the reason when the temporary cannot be made.
    bool Open(const std::string& target, std::string& reason);
    // Every byte, or false (and reason() tells why); later writes then do nothing.
    // A stream's callback writes through it, so the reason is kept here.
    bool Write(const void* data, size_t size);
    const std::string& reason() const { return reason_; }
    // Flushes the file to the disk and renames it over the target; false with
    // the reason (a failed Write's, if one failed).
    bool Commit(std::string& reason);

private:
    files::Replacement file_;
    bool open_ = false;
    std::string reason_;
};

}  // namespace starmap
