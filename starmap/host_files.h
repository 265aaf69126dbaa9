// The starmap program's files on the host. The star-map files are only ever
// opened read-only; a chart replaces its file whole, as every output of these
// tools does (files/host_replace_file.h), so a failed write never leaves half a
// picture.
#pragma once
#include <optional>
#include <string>

#include "files/host_replace_file.h"
#include "starmap/map_report.h"

enum class ReadOutcome { Read, Absent, Failed };

// The whole file, opened read-only. `error` says why it failed.
ReadOutcome ReadWholeFile(const std::string& path, FileBytes& bytes, std::string& error);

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
    Replacement file_;
    bool open_ = false;
    std::string error_;
};
