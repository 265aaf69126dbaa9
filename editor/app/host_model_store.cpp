// The model store on a POSIX host: the model file is read and replaced through
// files/, under its policy (only regular files read; whole-file replacement).
#include "editor/core/model_store.h"

#include <filesystem>

#include "files/host_read_file.h"
#include "files/host_replace_file.h"

facetine::StoreRead HostReadModelFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                                      std::string& reason) {
    switch (ReadRegularFile(path, maxBytes, bytes, reason)) {
        case ReadOutcome::READ: return facetine::StoreRead::Read;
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
