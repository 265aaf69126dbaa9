// A session recording's file: created (or emptied) at the start and written as
// the session goes, each text flushed at once so that the file follows the session.
#pragma once
#include <string>

#include "editor/script/session_recorder.h"

namespace facetine {

// Creates the file at path and sets sink to write to it; false with the reason
// ("cannot create PATH: ...") when it cannot be created. A failed write or close
// gives "cannot write PATH: ...".
bool OpenRecordingFile(const std::string& path, RecordingSink& sink, std::string& reason);

}  // namespace facetine
