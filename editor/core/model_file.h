// The model file "FACETINE.ZMD", in the layout of model/model_codec.h.
// The files are reached through the host's model store (editor/core/model_store.h).
// On a POSIX host writing replaces the file whole as every output file is replaced
// (files/host_replace_file.h): a failed save never harms the previous file; a link
// to the model file stays and the regular file it leads to is replaced; anything
// else at the path, and a write-protected file, is refused with the reason.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/core/model_store.h"
#include "model/model_codec.h"
#include "model/unsaved.h"

// Start-up: loads the model file; a missing file leaves the model as it is, or, when
// the host named a starting model, loads that one instead (the model file is still
// the one saves write). A missing file is not reported. A file there that cannot
// be read, and anything at the path that is not a regular file (a FIFO would block
// the editor, a device feed it for ever), leave the model as it is, with one line
// on standard error "facetine: <reason>; the model starts empty". The file is read
// up to the largest size its count can announce.
// A file that departs from the format (short, long, count out of range) loads as the
// layout reads it, with one line "facetine: <file>: <what it departs in>" on
// standard error.
void LoadModel();

// Save command: writes the model file. When that fails, the old file stays as it
// was and one line "<model file> NOT SAVED: <reason>" goes to standard error; the
// screen shows nothing. While a model file that start-up could not read is still
// there, no save replaces it: "the file could not be read when the editor started".
void SaveModel();

// Whether the model has unsaved changes: ModelUnsaved in model/unsaved.h.

namespace facetine {

constexpr const char* MODEL_FILE_NAME = "FACETINE.ZMD";

// The model file the editor works on: "FACETINE.ZMD" in the current folder unless
// the host names another (any path).
void SetModelPath(const std::string& path);
const std::string& ModelPath();

// The model LoadModel loads when the model file is missing.
void SetStartingModelPath(const std::string& path);

// What the model file loaded at start-up departs in from the format, in one line;
// empty when it is as the format says (or there was none).
const std::string& ModelDepartureAtLoad();

// The latest save command; a listener set with SetSaveListener hears each one as
// it happens.
const SaveOutcome& LatestSave();

// The save command's work without the report: false with the reason.
bool SaveEditedModel(std::string& reason);

// The saves of the model file that failed or were refused since start-up.
int32_t FailedSaves();

// A save never replaces a file that someone else wrote (or made) since the editor
// loaded or last saved it (the bytes are compared): it writes the model to
// "<model file>.unsaved" instead (KeepUnsavedModel) and says, on standard error and
// in the save's outcome, exactly "NOT SAVED: <model file> changed on disk since it
// was loaded; your model is in <where>; Shift+Enter again to replace it". The next
// save then replaces the file, unless the host ended that offer first
// (EndReplaceConfirmation; the window does when the title's note ends).
void EndReplaceConfirmation();

// "<path>.unsaved".
std::string UnsavedPathFor(const std::string& path);

// Writes the model, the way a save writes, to "<model file>.unsaved" beside the
// model file or, when its folder is missing or refuses the file, to the one the
// host keeps for it in the user's data folder (HostUnsavedFolderPath). keptAt
// names where it went; false with the reason (keptAt then names the file beside).
bool KeepUnsavedModel(std::string& keptAt, std::string& reason);

// Whether a save that fails keeps the model that way at once, its message naming
// where ("...: reason; your model is in <where>"). The window does; scripts do not,
// so that they write only what they ask for.
void KeepModelWhenSaveFails(bool keep);

// The same for any path. LoadModelFile returns false when the file is not read
// (the model is then unchanged); SaveModelFile returns false with the reason.
bool LoadModelFile(const char* path);
bool SaveModelFile(const char* path, std::string& reason);

}  // namespace facetine
