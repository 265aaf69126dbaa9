// The limits of the caged reader of other formats (host_reader_cage.h): how long
// it may run and how much memory it may take, and their words in messages.
#pragma once
#include <cstdint>
#include <string>

namespace zmdtool {

struct ReaderLimits {
    double seconds = 30.0;               // wall-clock time, > 0
    uint64_t bytes = uint64_t(2) << 30;  // address space beyond what the program holds at the start, > 0
};

// The most a limit may be: a day, and 1 TiB.
constexpr double LONGEST_READER_SECONDS = 86400.0;
constexpr uint64_t LARGEST_READER_BYTES = uint64_t(1) << 40;

// "30 s", "0.5 s".
std::string DescribeSeconds(double seconds);
// "2 GiB", "512 MiB", "64 KiB", else "1000 bytes".
std::string DescribeBytes(uint64_t bytes);
// A size as the command line gives it: a whole number of bytes, or one with K, M,
// G or T (binary: 1K is 1024 bytes), the suffix as "K", "KB", "KiB" in either
// case. False for anything else, 0 included, or more than LARGEST_READER_BYTES.
bool ParseByteSize(const std::string& text, uint64_t& bytes);

}  // namespace zmdtool
