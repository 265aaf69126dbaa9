// The model store on a POSIX host: the model file is read and replaced through
// files/, under its policy (only regular files read; whole-file replacement).
#include "editor/core/model_store.h"
#include "editor/app/host_model_store.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "files/host_read_file.h"
#include "files/host_replace_file.h"

using facetine::HostDataFolder;
using facetine::HostMakeFolders;
using facetine::HostNameForPath;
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

// The user's data folder: $XDG_DATA_HOME, else ~/.local/share (an XDG_DATA_HOME
// that is not absolute counts as not set, as the XDG rules say).
std::string facetine::HostDataFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return data;
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/.local/share";
    return {};
}

std::string facetine::HostNameForPath(const std::string& path) {
    std::string name;
    for (const char ch : path) {
        if (ch == '%') name += "%25";
        else if (ch == '/') name += "%2F";
        else name += ch;
    }
    // A name the file system cannot take (most take 255 bytes) keeps the path's end
    // behind a hash of the whole path.
    constexpr size_t LONGEST = 200;
    if (name.size() > LONGEST) {
        uint64_t hash = 14695981039346656037ull;
        for (const char ch : path) hash = (hash ^ uint8_t(ch)) * 1099511628211ull;
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
        name = std::string(hex) + "-" + name.substr(name.size() - (LONGEST - 17));
    }
    return name;
}

bool facetine::HostMakeFolders(const std::string& folder, std::string& reason) {
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            reason = "cannot make " + part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos) return true;
    }
}

bool HostUnsavedFolderPath(const std::string& modelPath, std::string& path, std::string& reason) {
    const std::string data = HostDataFolder();
    if (data.empty()) {
        reason = "no data folder (neither XDG_DATA_HOME nor HOME is set)";
        return false;
    }
    const std::string folder = data + "/facetine/unsaved";
    if (!HostMakeFolders(folder, reason)) return false;
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(modelPath, ignored).lexically_normal();
    path = folder + "/" + HostNameForPath(absolute.empty() ? modelPath : absolute.string()) + ".unsaved";
    return true;
}

bool HostPathTaken(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}
