/*
 * Picks the model path for a start without a file and records the last one edited. The choice
 * tries the remembered path first, then an existing sample copy, and only then makes that copy.
 * Both functions work in the same data folder, and the one-line file written by the second is what
 * the first reads back.
 */
#include "editor/app/host_desktop_model.h"

#include <filesystem>
#include <vector>

#include "editor/app/host_model_store.h"
#include "editor/app/host_sample_model.h"
#include "files/host_read_file.h"
#include "files/host_replace_file.h"

using files::ReadOutcome;
using files::ReadRegularFile;
using files::ReplaceFile;

namespace facetine {

namespace {

namespace fs = std::filesystem;

// A path is one line; a longer file is not the editor's.
constexpr size_t MAX_REMEMBERED_BYTES = 4096;

std::string EditorDataFolder() {
    const std::string data = HostDataFolder();
    // Empty is passed on so that callers can stop instead of building a path at the root.
    return data.empty() ? std::string() : data + "/facetine";
}

}  // namespace

bool HostDesktopModelPath(std::string& path, std::string& reason) {
    const std::string folder = EditorDataFolder();
    if (folder.empty()) {
        reason = "no data folder (neither XDG_DATA_HOME nor HOME is set)";
        return false;
    }
    std::vector<uint8_t> bytes;
    std::string ignored;
    // A failed read is no error here: its reason is dropped and the sample is used.
    if (ReadRegularFile(folder + "/last-model", MAX_REMEMBERED_BYTES, bytes, ignored) == ReadOutcome::READ) {
        std::string last(bytes.begin(), bytes.end());
        if (!last.empty() && last.back() == '\n') last.pop_back();
        std::error_code error;
        if (!last.empty() && last.find('\n') == std::string::npos && fs::is_regular_file(last, error)) {
            path = last;
            return true;
        }
    }
    path = folder + "/VOIDSKIFF.ZMD";
    std::error_code error;
    // The link itself is examined, not its target, so even a dangling link counts as present and
    // is not replaced by a fresh copy.
    if (fs::exists(fs::symlink_status(path, error))) return true;
    const std::string sample = SampleModelPath();
    if (sample.empty()) {
        reason = "the sample model is not installed beside the program";
        return false;
    }
    if (!HostMakeFolders(folder, reason)) return false;
    if (ReadRegularFile(sample, 2 + 50 * 32767, bytes, reason) != ReadOutcome::READ) {
        if (reason.empty()) reason = "cannot read " + sample;
        return false;
    }
    return ReplaceFile(path, bytes.data(), bytes.size(), reason);
}

bool HostRememberModel(const std::string& modelPath, std::string& reason) {
    const std::string folder = EditorDataFolder();
    if (folder.empty()) {
        reason = "no data folder (neither XDG_DATA_HOME nor HOME is set)";
        return false;
    }
    if (!HostMakeFolders(folder, reason)) return false;
    std::error_code error;
    // Made absolute because a later start may have another current folder; if that fails, the path
    // is stored as given.
    const fs::path absolute = fs::absolute(modelPath, error).lexically_normal();
    const std::string line = (absolute.empty() ? modelPath : absolute.string()) + "\n";
    return ReplaceFile(folder + "/last-model", line.data(), line.size(), reason);
}

}  // namespace facetine
