// Files in and out for zmdtool, on the host's file system. Inputs are read as
// every input file is (files/host_read_file.h), in zmdtool's own messages.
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

namespace zmdtool {

// The most bytes zmdtool reads from any one input file.
constexpr uint64_t LARGEST_INPUT_FILE = uint64_t(256) << 20;

// Checks, without reading it, that path is a regular file (a folder, a device, a
// FIFO or a socket is refused without being opened) of at most LARGEST_INPUT_FILE
// bytes that can be opened; false with a message otherwise.
bool CheckInputFile(const std::string& path, std::string& reason);

// Reads the regular file at path: its first maxBytes bytes into bytes and its whole
// length into length. False with the reason for a missing or unreadable file, a
// folder or anything but a regular file.
bool ReadFileBytes(const std::string& path, size_t maxBytes, std::string& bytes, int64_t& length, std::string& reason);

// Reads the whole of an input file (a model, a material file): a regular file of at
// most LARGEST_INPUT_FILE bytes, else false with a message.
bool ReadInputFile(const std::string& path, std::string& bytes, std::string& reason);

// Opens an input file after the same checks, for a caller that reads what it
// needs of it: the descriptor (close-on-exec, the caller closes it) and the file's
// size as it was opened, else false with a message.
bool OpenInputFile(const std::string& path, int& descriptor, uint64_t& size, std::string& reason);

class OutputSet {
public:
    OutputSet() = default;
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;
    ~OutputSet();

    // Writes bytes, whole and flushed, as the next content of target.
    bool Add(const std::string& target, const void* bytes, size_t size, std::string& reason);
    bool Add(const std::string& target, const std::string& bytes, std::string& reason) {
        return Add(target, bytes.data(), bytes.size(), reason);
    }

    // Renames every file over its target, in the order they were added.
    bool Commit(std::string& reason);

private:
    std::vector<files::Replacement> files_;
};

}  // namespace zmdtool
