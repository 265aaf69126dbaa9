// Runs a fuzz target over files without libFuzzer: every argument is a file or a
// folder of files, each file one input, in name order. Any fault shows as the
// target's abort or a sanitizer report; the exit status is 0 only when every
// input went through and at least one was found.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

std::vector<std::filesystem::path> InputFiles(const char* argument) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    const fs::path path(argument);
    if (fs::is_directory(path)) {
        for (const auto& entry : fs::directory_iterator(path))
            if (entry.is_regular_file()) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
    } else {
        files.push_back(path);
    }
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    // Gathered first, as absolute paths: a target may change the current folder.
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i)
        for (const std::filesystem::path& file : InputFiles(argv[i])) files.push_back(std::filesystem::absolute(file));
    if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
    size_t count = 0;
    for (const std::filesystem::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
            return 1;
        }
        // Exactly the input's size, so a read past its end is caught.
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        LLVMFuzzerTestOneInput(bytes.empty() ? nullptr : bytes.data(), bytes.size());
        ++count;
    }
    std::printf("replay: %zu inputs passed\n", count);
    return count > 0 ? 0 : 1;
}
