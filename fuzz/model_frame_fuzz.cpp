// The editor on an arbitrary "FACETINE.ZMD": start-up loads the bytes, a frame is
// drawn with the camera turned by the mouse and the key list shown, the readouts
// are drawn for a selected corner (so they search the model), and Shift+Enter
// saves. Besides the sanitizers (the model's arrays are globals, so a read or write
// past them is caught), the saved file must be exactly what the loader makes of the
// bytes: the count clamped to 0..1000 and each block read from the offset the
// file's own count puts it at, bytes the file does not reach as zero; loading and
// saving that file again changes nothing; no other file is left behind.
#include <cstdint>
#include <filesystem>
#include <string>

#include "display/display.h"
#include "display/platform.h"
#include "editor/core/editor_state.h"
#include "files/host_replace_file.h"
#include "editor/core/frame_loop.h"
#include "model/model.h"
#include "editor/core/readouts.h"
#include "fuzz/fuzz_support.h"
#include "view3d/polygon.h"

using facetine::DrawKeyList;
using facetine::DrawReadouts;
using facetine::RunFrame;
using facetine::StartEditor;
using facetine::StartProgram;
using facetine::StopEditor;
using files::fileOps;

namespace {

namespace fs = std::filesystem;

const char* const MODEL = "FACETINE.ZMD";

// size bytes of the input from offset, zero where the input ends.
std::string Block(const uint8_t* data, size_t size, size_t offset, size_t length) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length && offset + i < size; ++i) bytes[i] = static_cast<char>(data[offset + i]);
    return bytes;
}

std::string ExpectedSave(const uint8_t* data, size_t size) {
    const std::string head = Block(data, size, 0, 2);
    const int16_t announced = static_cast<int16_t>(uint8_t(head[0]) | (uint8_t(head[1]) << 8));
    const size_t a = announced < 0 ? 0 : size_t(announced);
    const size_t n = a < 1000 ? a : 1000;
    std::string bytes;
    bytes += static_cast<char>(n & 0xff);
    bytes += static_cast<char>(n >> 8);
    bytes += Block(data, size, 2, n);
    bytes += Block(data, size, 2 + a, 16 * n);
    bytes += Block(data, size, 2 + 17 * a, 16 * n);
    bytes += Block(data, size, 2 + 33 * a, 16 * n);
    bytes += Block(data, size, 2 + 49 * a, n);
    return bytes;
}

// Every polygon in list order and the readouts, also where RunFrame draws them.
void DrawSceneAndReadouts() {
    for (int i = 0; i < polygonCount; ++i)
        DrawPolygon(&coordX[4 * i], &coordY[4 * i], &coordZ[4 * i], vertexCount[i], colour[i]);
    DrawReadouts();
    if (editor.keyListShown) DrawKeyList();
}

void Save() {
    HostSetStatusByte(0x02);  // left Shift
    HostPushKey(13);
    RunFrame();
    HostSetStatusByte(0);
}

void CheckOnlyTheModelIsLeft() {
    for (const auto& entry : fs::directory_iterator(fs::current_path()))
        FUZZ_CHECK(entry.path().filename() == MODEL, "a file other than the model was left behind");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnterScratchFolder("model");
    // Flushing to the disk is what a save does for a power cut; here it only
    // costs time, so both flushes report success without waiting for the disk.
    fileOps.sync = [](int) { return 0; };
    fileOps.syncFolder = [](const char*) { return 0; };
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::WriteWholeFile(MODEL, std::string(reinterpret_cast<const char*>(data), size));
    StartProgram();
    StartEditor();

    // The camera turned by the left button (not at all for some lengths) and the
    // key list shown (F1).
    HostAddMouseMotion(static_cast<int32_t>(size % 360) - 180, static_cast<int32_t>(size % 97) - 48);
    HostSetMouseButtons(1);
    HostPushExtendedKey(59);
    RunFrame();
    DrawSceneAndReadouts();
    HostSetMouseButtons(2);
    HostAddMouseMotion(-150, -140);

    // A corner chosen by the input's length is selected while the readouts are
    // drawn, so they compare it with every corner of the model. The selection is
    // dropped again before any key: a selection follows the cursor and may move
    // corners, which the save below would then rightly hold.
    if (polygonCount > 0) {
        editor.selectedPolygon = static_cast<int16_t>(size % size_t(polygonCount));
        editor.selectedVertexPolygon = editor.selectedPolygon;
        editor.selectedVertexIndex = static_cast<int16_t>(size % 4);
        DrawSceneAndReadouts();
        editor.selectedPolygon = editor.selectedVertexPolygon = editor.selectedVertexIndex = -1;
    }

    Save();
    const std::optional<std::string> saved = fuzzsupport::ReadWholeFile(MODEL);
    FUZZ_CHECK(saved.has_value(), "the model file is there after a save");
    FUZZ_CHECK(*saved == ExpectedSave(data, size), "the save holds what the loader read");
    CheckOnlyTheModelIsLeft();

    StopEditor();
    StartProgram();
    StartEditor();
    Save();
    FUZZ_CHECK(fuzzsupport::ReadWholeFile(MODEL) == saved, "loading and saving a saved model changes nothing");
    CheckOnlyTheModelIsLeft();
    StopEditor();
    return 0;
}
