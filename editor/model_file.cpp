#include "editor/model_file.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "editor/file_ops.h"
#include "editor/history.h"
#include "editor/model.h"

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

std::string Failure(const char* what, const std::string& path) {
    return std::string("cannot ") + what + " " + path + ": " + std::strerror(errno);
}

// Writes all bytes, carrying on after short writes.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const int64_t n = fileOps.write(fd, data, size);
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// "-" and six random letters and digits.
std::string RandomSuffix() {
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> pick(0, int(sizeof LETTERS) - 2);
    std::string suffix = "-";
    for (int i = 0; i < 6; ++i) suffix += LETTERS[pick(random)];
    return suffix;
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

bool SaveModelFile(const char* givenPath, std::string& reason) {
    const std::vector<uint8_t> bytes = EncodeModel();
    // Through a link, the file it leads to is replaced and the link stays, as a
    // write into the file in place would do.
    std::string target;
    if (fileOps.finalPath(givenPath, &target) != 0) {
        reason = Failure("replace", givenPath);
        return false;
    }
    const char* path = target.c_str();

    // A write-protected model file stays as it is, as when it is written in place.
    if (fileOps.mayReplace(path) != 0) {
        reason = Failure("replace", target);
        return false;
    }

    unsigned mode = 0666;  // a new file gets the usual mode, less the umask
    unsigned oldMode = 0;
    if (fileOps.modeOf(path, &oldMode) == 0) mode = oldMode;

    // A fresh name beside the target, so the rename stays within one folder: NAME.tmp,
    // or, while a file of that name is there (left by a save that was cut short, or
    // another editor's save under way), NAME.tmp- with random letters, so that no
    // number of leftovers can keep a save from going through.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = target + ".tmp" + (attempt ? RandomSuffix() : std::string());
        fd = fileOps.createNew(temporary.c_str(), mode);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        reason = Failure("create", temporary);
        return false;
    }

    const char* failed = nullptr;
    if (!WriteAll(fd, bytes.data(), bytes.size())) failed = "write";
    else if (fileOps.sync(fd) != 0) failed = "flush";
    if (failed) {
        reason = Failure(failed, temporary);
        fileOps.close(fd);
        fileOps.remove(temporary.c_str());
        return false;
    }
    if (fileOps.close(fd) != 0) {
        reason = Failure("close", temporary);
        fileOps.remove(temporary.c_str());
        return false;
    }
    if (fileOps.rename(temporary.c_str(), path) != 0) {
        reason = Failure("replace", target);
        fileOps.remove(temporary.c_str());
        return false;
    }
    // The new name is in place; flushing the folder makes it survive a power cut. The
    // file is saved either way, so a failure here is not one of the save.
    fileOps.syncFolder(path);
    return true;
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
