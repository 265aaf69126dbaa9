// The model store on a POSIX host: the model file is read and replaced through
// files/, under its policy (only regular files read; whole-file replacement).
#include "editor/core/model_store.h"

#include <sys/stat.h>

#include <filesystem>

#include "files/host_read_file.h"
#include "files/host_replace_file.h"

using files::ReadOutcome;
using files::ReadRegularFile;
using files::ReplaceFile;

namespace {

// The file's identity and change time as they stand after the read. Its length is
// what was read when the read stopped short of the limit (the bytes are the file),
// else what the file says it holds.
void NoteFacts(const std::string& path, size_t maxBytes, const std::vector<uint8_t>& bytes,
               facetine::StoreFileFacts& facts) {
    facts = facetine::StoreFileFacts{};
    facts.length = static_cast<int64_t>(bytes.size());
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return;
    facts.device = static_cast<uint64_t>(info.st_dev);
    facts.inode = static_cast<uint64_t>(info.st_ino);
    facts.modifiedSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
    facts.modifiedNanoseconds = static_cast<int64_t>(info.st_mtim.tv_nsec);
    if (bytes.size() >= maxBytes && info.st_size > facts.length) facts.length = static_cast<int64_t>(info.st_size);
}

}  // namespace

facetine::StoreRead HostReadModelFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                                      facetine::StoreFileFacts& facts, std::string& reason) {
    facts = facetine::StoreFileFacts{};
    switch (ReadRegularFile(path, maxBytes, bytes, reason)) {
        case ReadOutcome::READ: NoteFacts(path, maxBytes, bytes, facts); return facetine::StoreRead::Read;
        case ReadOutcome::MISSING: return facetine::StoreRead::Missing;
        case ReadOutcome::UNREADABLE: return facetine::StoreRead::Unreadable;
        case ReadOutcome::NOT_REGULAR: break;
    }
    return facetine::StoreRead::NotRegular;
}

bool HostReplaceModelFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& reason) {
    return ReplaceFile(path.c_str(), bytes.data(), bytes.size(), reason);
}

bool HostPathTaken(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}
