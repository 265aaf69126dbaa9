#include "zmdtool/formats/host_asset_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <assimp/IOStream.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "zmdtool/formats/host_files.h"

namespace zmdtool {

namespace {

// An input file read as the library asks for it, from the descriptor opened after
// the checks of every input: the library reads a header to tell the format, then
// the whole file into its own buffer, and nothing is held twice. The size is the
// file's as it was opened: a file that grows is never read past it, and one that
// shrinks reads short, the rest of what was asked given as zeros.
class InputFile : public Assimp::IOStream {
public:
    InputFile(int descriptor, uint64_t size) : descriptor_(descriptor), size_(static_cast<size_t>(size)) {}
    ~InputFile() override { ::close(descriptor_); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    size_t Read(void* buffer, size_t size, size_t count) override {
        if (size == 0 || count == 0) return 0;
        const size_t wanted = std::min(count, (size_ - at_) / size) * size;
        char* into = static_cast<char*>(buffer);
        size_t got = 0;
        while (got < wanted) {
            const ssize_t n = ::pread(descriptor_, into + got, wanted - got, static_cast<off_t>(at_ + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        std::memset(into + got, 0, wanted - got);
        at_ += got;
        return got / size;
    }
    size_t Write(const void*, size_t, size_t) override { return 0; }
    // As the library's own memory stream: an offset from the start, from here
    // forward, or back from the end.
    aiReturn Seek(size_t offset, aiOrigin origin) override {
        size_t target = 0;
        if (origin == aiOrigin_SET) {
            if (offset > size_) return aiReturn_FAILURE;
            target = offset;
        } else if (origin == aiOrigin_CUR) {
            if (offset > size_ - at_) return aiReturn_FAILURE;
            target = at_ + offset;
        } else {
            if (offset > size_) return aiReturn_FAILURE;
            target = size_ - offset;
        }
        at_ = target;
        return aiReturn_SUCCESS;
    }
    size_t Tell() const override { return at_; }
    size_t FileSize() const override { return size_; }
    void Flush() override {}

private:
    const int descriptor_;
    const size_t size_;
    size_t at_ = 0;
};

}  // namespace

bool CappedAssetFiles::Exists(const char* path) const {
    struct stat info {};
    return ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

Assimp::IOStream* CappedAssetFiles::Open(const char* path, const char* mode) {
    if (std::strchr(mode, 'w') != nullptr || std::strchr(mode, 'a') != nullptr || std::strchr(mode, '+') != nullptr) {
        return nullptr;
    }
    int descriptor = -1;
    uint64_t size = 0;
    std::string error;
    if (!OpenInputFile(path, descriptor, size, error)) {
        refusals_.push_back(error);
        return nullptr;
    }
    return new InputFile(descriptor, size);
}

void CappedAssetFiles::Close(Assimp::IOStream* file) { delete file; }

}  // namespace zmdtool
