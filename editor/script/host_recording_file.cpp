/*
 * Puts one stdio stream behind the two callbacks of a sink. OpenRecordingFile opens the stream
 * first and fills sink only if that worked, so a failed open leaves sink as it was. Both callbacks
 * share one RecordingFile, and finish empties its file pointer, which tells write and the
 * destructor that the stream is gone.
 */
#include "editor/script/host_recording_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace facetine {

namespace {

// The open file of a recording; closed by finish, or when the last copy of the
// sink goes without finishing.
struct RecordingFile {
    std::FILE* file = nullptr;
    std::string path;
    ~RecordingFile() {
        if (file) std::fclose(file);
    }
};

}  // namespace

bool OpenRecordingFile(const std::string& path, RecordingSink& sink, std::string& reason) {
    auto recording = std::make_shared<RecordingFile>();
    recording->file = std::fopen(path.c_str(), "w");
    if (!recording->file) {
        reason = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    recording->path = path;
    sink.write = [recording](const std::string& text, std::string& why) {
        if (recording->file && std::fwrite(text.data(), 1, text.size(), recording->file) == text.size() &&
            std::fflush(recording->file) == 0)
            return true;
        why = "cannot write " + recording->path + ": " + std::strerror(recording->file ? errno : EBADF);
        return false;
    };
    sink.finish = [recording](std::string& why) {
        if (!recording->file) return true;
        const bool closed = std::fclose(recording->file) == 0;
        // Cleared even when fclose fails, as the stream may not be used again: a second finish
        // returns true, a later write fails with EBADF.
        recording->file = nullptr;
        if (closed) return true;
        why = "cannot write " + recording->path + ": " + std::strerror(errno);
        return false;
    };
    return true;
}

}  // namespace facetine
