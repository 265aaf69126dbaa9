#include "editor/model_file.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "editor/history.h"
#include "editor/model.h"
#include "files/host_replace_file.h"

// The file is the arrays' own bytes; the host must store them as the file does.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(float) == 4);

namespace {

// The largest file the reader looks at: the largest count a file can announce.
constexpr size_t MAX_FILE_BYTES = 2 + 50 * size_t(32767);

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

bool LoadModelFile(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    std::vector<uint8_t> bytes(MAX_FILE_BYTES);
    const size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    DecodeModel(bytes.data(), size);
    return true;
}

bool SaveModelFile(const char* path, std::string& reason) {
    const std::vector<uint8_t> bytes = EncodeModel();
    return ReplaceFile(path, bytes.data(), bytes.size(), reason);
}

namespace {
std::string modelPath = MODEL_FILE_NAME;
std::string startingModelPath;
SaveOutcome latestSave;
}  // namespace

void SetModelPath(const std::string& path) { modelPath = path; }
const std::string& ModelPath() { return modelPath; }

void SetStartingModelPath(const std::string& path) { startingModelPath = path; }

void LoadModel() {
    latestSave = SaveOutcome{};
    if (LoadModelFile(modelPath.c_str()) || startingModelPath.empty()) return;
    std::error_code ignored;
    if (!std::filesystem::exists(std::filesystem::symlink_status(modelPath, ignored)))
        LoadModelFile(startingModelPath.c_str());
}

void SaveModel() {
    std::string reason;
    const bool saved = SaveModelFile(modelPath.c_str(), reason);
    if (saved)
        NoteModelSaved();
    else
        std::fprintf(stderr, "%s NOT SAVED: %s\n", modelPath.c_str(), reason.c_str());
    latestSave = SaveOutcome{latestSave.count + 1, saved, reason};
}

const SaveOutcome& LatestSave() { return latestSave; }
