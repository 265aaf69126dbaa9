#include "zmdtool/formats/host_asset_files.h"

#include <sys/stat.h>

#include <assimp/IOStream.hpp>

#include <algorithm>
#include <cstring>

#include "zmdtool/formats/host_files.h"

namespace zmdtool {

namespace {

class MemoryFile : public Assimp::IOStream {
public:
    explicit MemoryFile(std::string bytes) : bytes_(std::move(bytes)) {}

    size_t Read(void* buffer, size_t size, size_t count) override {
        if (size == 0 || count == 0) return 0;
        const size_t items = std::min(count, (bytes_.size() - at_) / size);
        std::memcpy(buffer, bytes_.data() + at_, items * size);
        at_ += items * size;
        return items;
    }
    size_t Write(const void*, size_t, size_t) override { return 0; }
    // As the library's own memory stream: an offset from the start, from here
    // forward, or back from the end.
    aiReturn Seek(size_t offset, aiOrigin origin) override {
        const size_t size = bytes_.size();
        size_t target = 0;
        if (origin == aiOrigin_SET) {
            if (offset > size) return aiReturn_FAILURE;
            target = offset;
        } else if (origin == aiOrigin_CUR) {
            if (offset > size - at_) return aiReturn_FAILURE;
            target = at_ + offset;
        } else {
            if (offset > size) return aiReturn_FAILURE;
            target = size - offset;
        }
        at_ = target;
        return aiReturn_SUCCESS;
    }
    size_t Tell() const override { return at_; }
    size_t FileSize() const override { return bytes_.size(); }
    void Flush() override {}

private:
    std::string bytes_;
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
    std::string bytes;
    std::string error;
    if (!ReadInputFile(path, bytes, error)) {
        refusals_.push_back(error);
        return nullptr;
    }
    return new MemoryFile(std::move(bytes));
}

void CappedAssetFiles::Close(Assimp::IOStream* file) { delete file; }

}  // namespace zmdtool
