// Files in and out for zmdtool, on the host's file system.
//
// Output is all or nothing: each output file is first written under a temporary
// name beside its target; Commit flushes them to disk and renames them over their
// targets only when every one was written. An output set that is not committed
// removes its temporaries when it ends, so a failure leaves the targets as they were.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Reads the file at path: its first maxBytes bytes into bytes and its whole length
// into length. False with a message for a missing or unreadable file or a folder.
bool ReadFileBytes(const std::string& path, size_t maxBytes, std::string* bytes, int64_t* length, std::string* error);

class OutputSet {
public:
    OutputSet() = default;
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;
    ~OutputSet();

    // Creates an empty temporary file beside target, with the mode a new file gets,
    // and gives its name; the caller fills it.
    bool Reserve(const std::string& target, std::string* temporary, std::string* error);

    // Reserve, then write bytes into the temporary file.
    bool Add(const std::string& target, const std::string& bytes, std::string* error);

    // Flushes every temporary to disk and renames it over its target.
    bool Commit(std::string* error);

private:
    std::vector<std::pair<std::string, std::string>> files_;  // temporary, target
};
