// The starmap program's files on the host. The star-map files are only ever
// opened read-only; a chart is written beside its final name and renamed over it
// once whole and flushed, so a failed write never leaves half a picture.
#pragma once
#include <optional>
#include <string>

#include "starmap/map_report.h"

enum class ReadOutcome { Read, Absent, Failed };

// The whole file, opened read-only. `error` says why it failed.
ReadOutcome ReadWholeFile(const std::string& path, FileBytes& bytes, std::string& error);

// A new file under a temporary name in the target's folder, renamed over the
// target by Commit. Dropped uncommitted, the temporary file is removed.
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
    void Fail(const std::string& what);
    int fd_ = -1;
    std::string target_, temporary_, error_;
};
