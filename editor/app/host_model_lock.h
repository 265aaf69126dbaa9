// An advisory lock on the model file, so that a second editor on the same file can
// say that the file is open in another editor. It never waits and never keeps
// anyone from anything: it only tells. The lock is a file named after the model's
// real path (links resolved) in $XDG_RUNTIME_DIR/facetine/locks/, else in the data
// folder's facetine/locks/; the system lets it go when the process ends, however.
#pragma once
#include <string>

namespace facetine {

enum class ModelLock { Held, HeldElsewhere, Unavailable };

// Takes the lock for the model file at modelPath, or says who has it; again after
// HeldElsewhere takes it once the other editor has let it go.
ModelLock HostLockModelFile(const std::string& modelPath);

}  // namespace facetine
