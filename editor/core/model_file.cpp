#include "editor/core/model_file.h"

#include <cstdio>

#include "model/model.h"
#include "model/model_check.h"

namespace {

using facetine::StoreRead;

std::string departureAtLoad;

// Reads and loads the model file at path. A file that departs from the format
// loads all the same, as the layout reads it; one line on standard error says what
// it departs in, and the host may show it (ModelDepartureAtLoad).
StoreRead ReadModelFile(const char* path, std::string& reason) {
    std::vector<uint8_t> bytes;
    facetine::StoreFileFacts facts;
    const StoreRead outcome = HostReadModelFile(path, MAX_MODEL_FILE_BYTES, bytes, facts, reason);
    if (outcome != StoreRead::Read) return outcome;
    const std::string departure =
        model::ModelDeparture(model::CheckModelBytes(bytes.data(), bytes.size(), facts.length));
    if (!departure.empty()) {
        departureAtLoad = departure;
        std::fprintf(stderr, "facetine: %s: %s\n", path, departure.c_str());
    }
    DecodeModel(bytes.data(), bytes.size());
    return outcome;
}

}  // namespace

bool LoadModelFile(const char* path) {
    std::string reason;
    return ReadModelFile(path, reason) == StoreRead::Read;
}

const std::string& ModelDepartureAtLoad() { return departureAtLoad; }

bool SaveModelFile(const char* path, std::string& reason) {
    const std::vector<uint8_t> bytes = EncodeModel();
    return HostReplaceModelFile(path, bytes, reason);
}

namespace {
std::string modelPath = MODEL_FILE_NAME;
std::string startingModelPath;
// What start-up found at the model file's path, and the saves that failed since.
StoreRead foundAtStart = StoreRead::Missing;
facetine::SaveListener saveListener = nullptr;
int32_t failedSaves = 0;
SaveOutcome latestSave;
}  // namespace

void SetModelPath(const std::string& path) { modelPath = path; }
const std::string& ModelPath() { return modelPath; }

void SetStartingModelPath(const std::string& path) { startingModelPath = path; }

void LoadModel() {
    latestSave = SaveOutcome{};
    departureAtLoad.clear();
    std::string reason;
    foundAtStart = ReadModelFile(modelPath.c_str(), reason);
    failedSaves = 0;
    if (foundAtStart == StoreRead::Unreadable || foundAtStart == StoreRead::NotRegular)
        std::fprintf(stderr, "facetine: %s; the model starts empty\n", reason.c_str());
    if (foundAtStart == StoreRead::Missing && !startingModelPath.empty() && !HostPathTaken(modelPath))
        LoadModelFile(startingModelPath.c_str());
}

bool SaveEditedModel(std::string& reason) {
    // The model in memory is not the file's: writing it over a file that could not
    // be read would destroy what the file holds. Once that file is gone, a save may
    // make a new one.
    if (foundAtStart == StoreRead::Unreadable && HostPathTaken(modelPath)) {
        reason = "the file could not be read when the editor started";
        return false;
    }
    return SaveModelFile(modelPath.c_str(), reason);
}

void SaveModel() {
    std::string reason;
    const bool saved = SaveEditedModel(reason);
    if (saved) {
        NoteModelSaved();
    } else {
        ++failedSaves;
        std::fprintf(stderr, "%s NOT SAVED: %s\n", modelPath.c_str(), reason.c_str());
    }
    latestSave = SaveOutcome{latestSave.count + 1, saved, reason};
    if (saveListener != nullptr) saveListener(latestSave);
}

void facetine::SetSaveListener(SaveListener listener) { saveListener = listener; }

int32_t FailedSaves() { return failedSaves; }

const SaveOutcome& LatestSave() { return latestSave; }
