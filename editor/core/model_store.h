// The seam through which the editor's model file code reaches the host's files:
// the one way a host (the window, the headless runner, the page) loads and saves
// the model. The host defines these functions (editor/app/host_model_store.cpp on
// a POSIX host, through files/); the editor's code never touches a file itself.
// A host that wants to hear of every save command's outcome sets a listener.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace facetine {

enum class StoreRead : uint8_t {
    Read,        // bytes holds the file's first bytes, up to the limit
    Missing,     // nothing is at the path (or a link leads to nothing)
    Unreadable,  // a file is there but cannot be read; reason says why
    NotRegular,  // a folder, device, FIFO or socket is there; reason says which
};

// What the host knows of a model file it read: where it is and when it last
// changed, so that the editor can tell later whether someone else has written it.
// A host without such facts leaves them 0; length is always the file's length.
struct StoreFileFacts {
    int64_t length = 0;  // bytes in the file, even where more than were read
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
};

// The latest save command: how many there have been, and whether the latest wrote
// the file (reason says why not).
struct SaveOutcome {
    uint32_t count = 0;
    bool saved = false;
    std::string reason;
    bool refused = false;  // not saved because the file changed on disk
};

// Called after every save command with its outcome (nullptr: nobody listens).
using SaveListener = void (*)(const SaveOutcome& outcome);
void SetSaveListener(SaveListener listener);

}  // namespace facetine

// Reads at most maxBytes of the regular file at path, and what is known of it.
facetine::StoreRead HostReadModelFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                                      facetine::StoreFileFacts& facts, std::string& reason);
// Replaces the file at path whole with bytes, or leaves it as it was and says why.
bool HostReplaceModelFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& reason);
// Whether anything (a dangling link included) is at path.
bool HostPathTaken(const std::string& path);
// Where the user's data folder keeps the ".unsaved" copy of the model file at
// modelPath when its own folder cannot take one, its folders made; false with the
// reason when there is no such folder.
bool HostUnsavedFolderPath(const std::string& modelPath, std::string& path, std::string& reason);
