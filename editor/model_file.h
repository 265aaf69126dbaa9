// The model file "FACETINE.ZMD": a direct image of the used part of the model's
// arrays, 2 + 50 N bytes, little-endian, no header:
//   N (int16), vertexCount[N], coordX[4N], coordY[4N], coordZ[4N] (float32), colour[N].
// Reading: a negative count gives an empty model; a count above 1000 loads the first
// 1000 polygons, each block taken from the offset the file's own count puts it at; a
// short file loads the bytes it has and the announced count stands; bytes past
// 2 + 50 N are ignored. Corner counts are kept as they are, whatever their value.
// Writing replaces the file whole as every output file is replaced
// (files/host_replace_file.h): a failed save never harms the previous file; a link
// to the model file stays and the regular file it leads to is replaced; anything
// else at the path, and a write-protected file, is refused with the reason.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr const char* MODEL_FILE_NAME = "FACETINE.ZMD";

// The largest model file: the largest count a file can announce. Readers never look
// past it.
constexpr size_t MAX_MODEL_FILE_BYTES = 2 + 50 * size_t(32767);

// The model file the editor works on: "FACETINE.ZMD" in the current folder unless
// the host names another (any path).
void SetModelPath(const std::string& path);
const std::string& ModelPath();

// Start-up: loads the model file; a missing file leaves the model as it is, or, when
// the host named a starting model, loads that one instead (the model file is still
// the one saves write). A missing file is not reported. A file there that cannot
// be read, and anything at the path that is not a regular file (a FIFO would block
// the editor, a device feed it for ever), leave the model as it is, with one line
// on standard error "facetine: <reason>; the model starts empty". The file is read
// up to the largest size its count can announce.
void LoadModel();
void SetStartingModelPath(const std::string& path);

// Save command: writes the model file. When that fails, the old file stays as it
// was and one line "<model file> NOT SAVED: <reason>" goes to standard error; the
// screen shows nothing. While a model file that start-up could not read is still
// there, no save replaces it: "the file could not be read when the editor started".
void SaveModel();

// Whether the model has unsaved changes: ModelUnsaved in history.h.

// The latest save command: how many there have been, and whether the latest wrote
// the file (reason says why not).
struct SaveOutcome {
    uint32_t count = 0;
    bool saved = false;
    std::string reason;
};
const SaveOutcome& LatestSave();

// The save command's work without the report: false with the reason.
bool SaveEditedModel(std::string& reason);

// The saves of the model file that failed since start-up.
int32_t FailedSaves();

// The same for any path. LoadModelFile returns false when the file is not read
// (the model is then unchanged); SaveModelFile returns false with the reason.
bool LoadModelFile(const char* path);
bool SaveModelFile(const char* path, std::string& reason);

// The model in the file's layout, and the model read from such bytes.
std::vector<uint8_t> EncodeModel();
void DecodeModel(const uint8_t* bytes, size_t size);
