// Files in and out for zmdtool, on the host's file system.
//
// Output is all or nothing: each output file is replaced as every output file is
// (files/host_replace_file.h), first written whole and flushed under a temporary
// name beside its target; Commit renames them over their targets only when every
// one was written. An output set that is not committed removes its temporaries
// when it ends, so a failure leaves the targets as they were.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "files/host_replace_file.h"

// The most bytes zmdtool reads from any one input file.
constexpr uint64_t LARGEST_INPUT_FILE = uint64_t(256) << 20;

// Opens the file at path for reading, only when it is a regular file (a folder, a
// device, a FIFO or a socket is refused without being read, and without waiting
// for a FIFO's writer) of at most maxSize bytes. Gives the open descriptor and the
// file's size; false with a message otherwise.
bool OpenRegularFile(const std::string& path, uint64_t maxSize, int* descriptor, int64_t* size, std::string* error);

// Reads the regular file at path: its first maxBytes bytes into bytes and its whole
// length into length. False with a message for a missing or unreadable file, a
// folder or anything but a regular file.
bool ReadFileBytes(const std::string& path, size_t maxBytes, std::string* bytes, int64_t* length, std::string* error);

// Reads the whole of an input file (a model, a material file): a regular file of at
// most LARGEST_INPUT_FILE bytes, else false with a message.
bool ReadInputFile(const std::string& path, std::string* bytes, std::string* error);

class OutputSet {
public:
    OutputSet() = default;
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;
    ~OutputSet();

    // Writes bytes, whole and flushed, as the next content of target.
    bool Add(const std::string& target, const void* bytes, size_t size, std::string* error);
    bool Add(const std::string& target, const std::string& bytes, std::string* error) {
        return Add(target, bytes.data(), bytes.size(), error);
    }

    // Renames every file over its target, in the order they were added.
    bool Commit(std::string* error);

private:
    std::vector<files::Replacement> files_;
};
