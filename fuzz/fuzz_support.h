// Helpers shared by the fuzz targets: a check that stops the run with a message
// when a property of the program under test does not hold, and a private
// scratch folder that a target works in and that is removed when the run ends.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <unistd.h>

// Stops the run (libFuzzer keeps the input as a crash) when cond is false.
#define FUZZ_CHECK(cond, what)                                                                 \
    do {                                                                                       \
        if (!(cond)) {                                                                         \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, __FILE__, __LINE__); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

namespace fuzzsupport {

// Takes values of any plain type off the front of the input; past its end
// every value reads as zero bytes, so a short input is still a whole scene.
struct ByteReader {
    const uint8_t* data;
    size_t left;

    template <typename T>
    T Take() {
        T value{};
        const size_t n = left < sizeof(T) ? left : sizeof(T);
        if (n > 0) std::memcpy(&value, data, n);
        data += n;
        left -= n;
        return value;
    }
    bool Empty() const { return left == 0; }
};

// Creates an empty folder of its own in memory (/dev/shm) where the host has it,
// else under the system's temporary folder, makes it the current folder and
// removes it at exit. Returns its path. Files there cost no disk writes, which
// keeps renames and flushes from slowing the runs down.
inline std::filesystem::path EnterScratchFolder(const char* label) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path base = fs::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0
                              ? fs::path("/dev/shm")
                              : fs::temp_directory_path();
    std::string pattern = (base / (std::string("quorin-") + label + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    static fs::path folder;
    folder = pattern;
    std::atexit([] {
        std::error_code ignored;
        fs::current_path(fs::temp_directory_path(), ignored);
        fs::remove_all(folder, ignored);
    });
    fs::current_path(folder);
    return folder;
}

// The whole content of a file, or nothing when it cannot be read as a file.
inline std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces a file's content (creating it), or aborts: the target's own setup must work.
inline void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    FUZZ_CHECK(out.good(), "writing a setup file");
}

}  // namespace fuzzsupport
