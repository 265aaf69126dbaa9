#include "editor/core/model_file.h"

#include <cstdio>

#include "editor/core/messages.h"
#include "model/model.h"
#include "model/model_check.h"

using facetine::KeepUnsavedModel;
using facetine::LoadModelFile;
using facetine::MODEL_FILE_NAME;
using facetine::SaveEditedModel;
using facetine::SaveListener;
using facetine::SaveOutcome;
using facetine::Say;
using facetine::StoreFileFacts;
using facetine::StoreRead;
using model::DecodeModel;
using model::EncodeModel;
using model::MAX_MODEL_FILE_BYTES;
using model::NoteModelSaved;

namespace {

std::string departureAtLoad;

// What the model file held when the editor last read or wrote it: its facts and a
// hash of its bytes, so that a save can tell whether someone else wrote it since.
struct KnownFile {
    bool present = false;  // false: there was no file
    StoreFileFacts facts;
    uint64_t hash = 0;
};
KnownFile known;

// FNV-1a over the bytes: a change of any byte changes it (all but certainly).
uint64_t ContentHash(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (const uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

// Reads and loads the model file at path. A file that departs from the format
// loads all the same, as the layout reads it; one line on standard error says what
// it departs in, and the host may show it (ModelDepartureAtLoad).
StoreRead ReadModelFile(const char* path, std::string& reason, KnownFile* noted = nullptr) {
    std::vector<uint8_t> bytes;
    StoreFileFacts facts;
    const StoreRead outcome = HostReadModelFile(path, MAX_MODEL_FILE_BYTES, bytes, facts, reason);
    if (noted) *noted = KnownFile{outcome == StoreRead::Read, facts, ContentHash(bytes)};
    if (outcome != StoreRead::Read) return outcome;
    const std::string departure =
        model::ModelDeparture(model::CheckModelBytes(bytes.data(), bytes.size(), facts.length));
    if (!departure.empty()) {
        departureAtLoad = departure;
        Say("facetine: " + std::string(path) + ": " + departure);
    }
    DecodeModel(bytes.data(), bytes.size());
    return outcome;
}

}  // namespace

bool facetine::LoadModelFile(const char* path) {
    std::string reason;
    return ReadModelFile(path, reason) == StoreRead::Read;
}

const std::string& facetine::ModelDepartureAtLoad() { return departureAtLoad; }

bool facetine::SaveModelFile(const char* path, std::string& reason) {
    const std::vector<uint8_t> bytes = EncodeModel();
    return HostReplaceModelFile(path, bytes, reason);
}

namespace {
std::string modelPath = MODEL_FILE_NAME;
std::string startingModelPath;
// What start-up found at the model file's path, and the saves that failed since.
StoreRead foundAtStart = StoreRead::Missing;
SaveListener saveListener = nullptr;
int32_t failedSaves = 0;
SaveOutcome latestSave;
bool keepWhenSaveFails = false;
bool replaceConfirmed = false;  // a refused save asked for the next one to replace the file

// Whether the file at the model's path is not what the editor last read or wrote:
// someone else has written it (or made it, where there was none). A file that
// cannot be read now is left to the save, which says why it cannot replace it.
bool ChangedOnDisk() {
    std::vector<uint8_t> bytes;
    StoreFileFacts facts;
    std::string reason;
    const StoreRead now = HostReadModelFile(modelPath, MAX_MODEL_FILE_BYTES, bytes, facts, reason);
    if (now != StoreRead::Read) return false;
    if (!known.present) return true;
    // Equal facts do not prove equal bytes (time stamps are coarser than writes),
    // so the bytes decide; a length of its own tells without a hash.
    if (facts.length != known.facts.length) return true;
    return ContentHash(bytes) != known.hash;
}

// After the editor wrote the model file: what it holds now is known.
void NoteWritten(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> ignored;
    std::string reason;
    known.present = true;
    known.hash = ContentHash(bytes);
    if (HostReadModelFile(modelPath, 0, ignored, known.facts, reason) != StoreRead::Read)
        known.facts = StoreFileFacts{};
    known.facts.length = static_cast<int64_t>(bytes.size());
}

}  // namespace

std::string facetine::UnsavedPathFor(const std::string& path) { return path + ".unsaved"; }

bool facetine::KeepUnsavedModel(std::string& keptAt, std::string& reason) {
    const std::string beside = UnsavedPathFor(modelPath);
    std::string besideReason;
    if (SaveModelFile(beside.c_str(), besideReason)) {
        keptAt = beside;
        return true;
    }
    // The model's folder is missing or refuses the file: the user's data folder.
    std::string elsewhere;
    if (HostUnsavedFolderPath(modelPath, elsewhere, reason) && SaveModelFile(elsewhere.c_str(), reason)) {
        keptAt = elsewhere;
        return true;
    }
    reason = besideReason + (elsewhere.empty() ? "" : "; nor in " + elsewhere + ": " + reason);
    keptAt = beside;
    return false;
}

void facetine::KeepModelWhenSaveFails(bool keep) { keepWhenSaveFails = keep; }

void facetine::EndReplaceConfirmation() { replaceConfirmed = false; }

void facetine::SetModelPath(const std::string& path) { modelPath = path; }
const std::string& facetine::ModelPath() { return modelPath; }

void facetine::SetStartingModelPath(const std::string& path) { startingModelPath = path; }

void LoadModel() {
    latestSave = SaveOutcome{};
    departureAtLoad.clear();
    std::string reason;
    replaceConfirmed = false;
    foundAtStart = ReadModelFile(modelPath.c_str(), reason, &known);
    failedSaves = 0;
    if (foundAtStart == StoreRead::Unreadable || foundAtStart == StoreRead::NotRegular)
        Say("facetine: " + reason + "; the model starts empty");
    if (foundAtStart == StoreRead::Missing && !startingModelPath.empty() && !HostPathTaken(modelPath))
        LoadModelFile(startingModelPath.c_str());
}

bool facetine::SaveEditedModel(std::string& reason) {
    // The model in memory is not the file's: writing it over a file that could not
    // be read would destroy what the file holds. Once that file is gone, a save may
    // make a new one.
    if (foundAtStart == StoreRead::Unreadable && HostPathTaken(modelPath)) {
        reason = "the file could not be read when the editor started";
        return false;
    }
    const std::vector<uint8_t> bytes = EncodeModel();
    if (!HostReplaceModelFile(modelPath, bytes, reason)) return false;
    NoteWritten(bytes);
    return true;
}

void SaveModel() {
    std::string reason;
    bool saved = false;
    const bool refused = !replaceConfirmed && ChangedOnDisk();
    if (refused) {
        // Someone else wrote the file: it stays, the model goes beside it, and the
        // next save (while the host still shows this) replaces the file.
        ++failedSaves;
        replaceConfirmed = true;
        std::string keptAt, why;
        const bool kept = KeepUnsavedModel(keptAt, why);
        reason = modelPath + " changed on disk since it was loaded; " +
                 (kept ? "your model is in " + keptAt : "your model could not be kept in " + keptAt + ": " + why) +
                 "; Shift+Enter again to replace it";
        Say("NOT SAVED: " + reason);
    } else {
        replaceConfirmed = false;
        saved = SaveEditedModel(reason);
        if (saved) {
            NoteModelSaved();
        } else {
            ++failedSaves;
            // Where the host keeps the work of a save that fails, it says where it went.
            std::string keptAt, why;
            if (keepWhenSaveFails) {
                reason += KeepUnsavedModel(keptAt, why)
                              ? "; your model is in " + keptAt
                              : "; your model could not be kept either (" + keptAt + ": " + why + ")";
            }
            Say(modelPath + " NOT SAVED: " + reason);
        }
    }
    latestSave = SaveOutcome{latestSave.count + 1, saved, reason, refused};
    if (saveListener != nullptr) saveListener(latestSave);
}

void facetine::SetSaveListener(SaveListener listener) { saveListener = listener; }

int32_t facetine::FailedSaves() { return failedSaves; }

const SaveOutcome& facetine::LatestSave() { return latestSave; }
