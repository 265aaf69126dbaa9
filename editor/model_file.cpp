#include "editor/model_file.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "editor/history.h"
#include "editor/model.h"
#include "files/host_read_file.h"
#include "files/host_replace_file.h"

// The file is the arrays' own bytes; the host must store them as the file does.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(float) == 4);

namespace {

// Copies up to size bytes from offset of the file into destination, as far as the
// file reaches.
void ReadBlock(const uint8_t* bytes, size_t fileSize, size_t offset, void* destination, size_t size) {
    if (offset >= fileSize) return;
    const size_t available = fileSize - offset;
    std::memcpy(destination, bytes + offset, size < available ? size : available);
}

}  // namespace

std::vector<uint8_t> EncodeModel() {
    int n = polygonCount;
    if (n < 0) n = 0;
    if (n > MAX_POLYGONS) n = MAX_POLYGONS;
    std::vector<uint8_t> bytes(2 + 50 * size_t(n));
    const int16_t count = static_cast<int16_t>(n);
    uint8_t* out = bytes.data();
    std::memcpy(out, &count, 2);
    std::memcpy(out + 2, vertexCount, n);
    std::memcpy(out + 2 + n, coordX, 16 * size_t(n));
    std::memcpy(out + 2 + 17 * n, coordY, 16 * size_t(n));
    std::memcpy(out + 2 + 33 * n, coordZ, 16 * size_t(n));
    std::memcpy(out + 2 + 49 * n, colour, n);
    return bytes;
}

void DecodeModel(const uint8_t* bytes, size_t size) {
    ReadBlock(bytes, size, 0, &polygonCount, 2);
    const int announced = polygonCount;
    if (announced < 0) {
        polygonCount = 0;
        return;
    }
    const int n = announced < MAX_POLYGONS ? announced : MAX_POLYGONS;
    polygonCount = static_cast<int16_t>(n);
    const size_t a = static_cast<size_t>(announced);
    ReadBlock(bytes, size, 2, vertexCount, n);
    ReadBlock(bytes, size, 2 + a, coordX, 16 * size_t(n));
    ReadBlock(bytes, size, 2 + 17 * a, coordY, 16 * size_t(n));
    ReadBlock(bytes, size, 2 + 33 * a, coordZ, 16 * size_t(n));
    ReadBlock(bytes, size, 2 + 49 * a, colour, n);
}

namespace {

ReadOutcome ReadModelFile(const char* path, std::string& reason) {
    std::vector<uint8_t> bytes;
    const ReadOutcome outcome = ReadRegularFile(path, MAX_MODEL_FILE_BYTES, bytes, reason);
    if (outcome == ReadOutcome::READ) DecodeModel(bytes.data(), bytes.size());
    return outcome;
}

}  // namespace

bool LoadModelFile(const char* path) {
    std::string reason;
    return ReadModelFile(path, reason) == ReadOutcome::READ;
}

bool SaveModelFile(const char* path, std::string& reason) {
    const std::vector<uint8_t> bytes = EncodeModel();
    return ReplaceFile(path, bytes.data(), bytes.size(), reason);
}

namespace {
std::string modelPath = MODEL_FILE_NAME;
std::string startingModelPath;
// What start-up found at the model file's path, and the saves that failed since.
ReadOutcome foundAtStart = ReadOutcome::MISSING;
int32_t failedSaves = 0;
SaveOutcome latestSave;
}  // namespace

void SetModelPath(const std::string& path) { modelPath = path; }
const std::string& ModelPath() { return modelPath; }

void SetStartingModelPath(const std::string& path) { startingModelPath = path; }

void LoadModel() {
    latestSave = SaveOutcome{};
    std::string reason;
    foundAtStart = ReadModelFile(modelPath.c_str(), reason);
    failedSaves = 0;
    if (foundAtStart == ReadOutcome::UNREADABLE || foundAtStart == ReadOutcome::NOT_REGULAR)
        std::fprintf(stderr, "facetine: %s; the model starts empty\n", reason.c_str());
    std::error_code ignored;
    if (foundAtStart == ReadOutcome::MISSING && !startingModelPath.empty() &&
        !std::filesystem::exists(std::filesystem::symlink_status(modelPath, ignored)))
        LoadModelFile(startingModelPath.c_str());
}

bool SaveEditedModel(std::string& reason) {
    // The model in memory is not the file's: writing it over a file that could not
    // be read would destroy what the file holds. Once that file is gone, a save may
    // make a new one.
    std::error_code ignored;
    if (foundAtStart == ReadOutcome::UNREADABLE &&
        std::filesystem::exists(std::filesystem::symlink_status(modelPath, ignored))) {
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
}

int32_t FailedSaves() { return failedSaves; }

const SaveOutcome& LatestSave() { return latestSave; }
