/*
 * Takes a non-blocking flock on a lock file whose name is built from the model's resolved path.
 * The first call makes the folder and opens the file; the descriptor then stays open, and later
 * calls only try the lock again.
 */
#include "editor/app/host_model_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "editor/app/host_model_store.h"

namespace facetine {

namespace {

// -1 until an open succeeds, so a failed attempt is made anew on the next call. Once it is set,
// modelPath is no longer looked at. Closing it would drop the lock.
int lockFd = -1;

std::string LockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') return std::string(runtime) + "/facetine/locks";
    const std::string data = HostDataFolder();
    return data.empty() ? std::string() : data + "/facetine/locks";
}

}  // namespace

ModelLock HostLockModelFile(const std::string& modelPath) {
    if (lockFd < 0) {
        const std::string folder = LockFolder();
        std::string reason;
        if (folder.empty() || !HostMakeFolders(folder, reason)) return ModelLock::Unavailable;
        std::error_code ignored;
        // Links resolved as far as the path exists, so that two names of one file meet.
        const std::filesystem::path real =
            std::filesystem::weakly_canonical(std::filesystem::absolute(modelPath, ignored), ignored);
        const std::string name = HostNameForPath(real.empty() ? modelPath : real.string());
        lockFd = ::open((folder + "/" + name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lockFd < 0) return ModelLock::Unavailable;
    }
    if (::flock(lockFd, LOCK_EX | LOCK_NB) == 0) return ModelLock::Held;
    return ModelLock::HeldElsewhere;
}

}  // namespace facetine
