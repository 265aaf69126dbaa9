#include "editor/script/session_recorder.h"

#include <cstdio>
#include <utility>

#include "display/platform.h"
#include "editor/script/key_names.h"

using display::KeyboardStatusByte;

namespace facetine {

namespace {

struct Recording {
    RecordingSink sink;   // empty when no recording is on
    std::string lines;    // this frame's input lines
    long idleFrames = 0;  // frames without input, not yet written
    uint32_t ticks = 0;
    uint8_t flags = 0;
    int16_t buttons = 0;
    bool failed = false;
    std::string failure;  // why the first write that failed did
};

Recording recording;

void Append(const char* format, int a, int b = 0, int c = 0) {
    char line[64];
    std::snprintf(line, sizeof line, format, a, b, c);
    recording.lines += line;
}

// A key by its name where it has one, so that the recording reads like the session.
void OnKey(uint8_t code, uint8_t scanCode) {
    const bool extended = code == 0;
    const uint8_t number = extended ? scanCode : code;
    const std::string name = RecordedKeyName(extended, number);
    if (name.empty()) Append(extended ? "ext %d\n" : "key %d\n", number);
    else recording.lines += (extended ? "ext " : "key ") + name + "\n";
}

void Write(const std::string& text) {
    if (recording.failed || text.empty()) return;
    if (!recording.sink.write(text, recording.failure)) recording.failed = true;
}

void WriteIdleFrames() {
    if (recording.idleFrames == 0) return;
    char line[32];
    if (recording.idleFrames == 1) std::snprintf(line, sizeof line, "frame\n");
    else std::snprintf(line, sizeof line, "frame %ld\n", recording.idleFrames);
    recording.idleFrames = 0;
    Write(line);
}

}  // namespace

void StartRecording(RecordingSink sink) {
    recording = Recording{};
    recording.sink = std::move(sink);
    recording.ticks = 0;  // a replay counts from 0
    recording.flags = KeyboardStatusByte;
    HostKeyEntered = OnKey;
    Write("# FACETINE session\n");
    if (recording.flags != 0) Write("flags " + std::to_string(recording.flags) + "\n");
}

void RecordFrame() {
    if (!recording.sink.write) return;
    // Keys arrived through OnKey while the host gathered input; they go after the
    // state lines so that a replay sees the same status byte and mouse at this frame.
    std::string keys;
    keys.swap(recording.lines);

    const uint32_t ticks = HostTicks();
    if (ticks != recording.ticks) Append("tick %d\n", static_cast<int>(ticks - recording.ticks));
    recording.ticks = ticks;
    // The status byte this frame's key command will read: the one the key brought
    // from the moment it was typed. The key lines name Ctrl where the key has it,
    // which the byte holds too, so a replay's frame reads exactly this byte.
    const uint8_t flags = HostStatusForNextKey();
    if (flags != recording.flags) Append("flags %d\n", flags);
    recording.flags = flags;
    int16_t dx = 0, dy = 0;
    HostPendingMotion(dx, dy);
    const int16_t buttons = HostMouseButtons();
    if (dx != 0 || dy != 0 || buttons != recording.buttons) Append("mouse %d %d %d\n", dx, dy, buttons);
    recording.buttons = buttons;
    recording.lines += keys;

    // A frame with input is written at once, so that the file follows the session
    // as it happens; frames without input are counted and written as one
    // "frame N" line when the next input comes.
    if (recording.lines.empty()) {
        ++recording.idleFrames;
        return;
    }
    WriteIdleFrames();
    recording.lines += "frame\n";
    Write(recording.lines);
    recording.lines.clear();
}

bool StopRecording(std::string& reason) {
    if (!recording.sink.write) return true;
    HostKeyEntered = nullptr;
    WriteIdleFrames();
    std::string finishing;
    const bool finished = recording.sink.finish(finishing);
    recording.sink = RecordingSink{};
    if (recording.failed) {
        reason = recording.failure;
        return false;
    }
    if (!finished) {
        reason = finishing;
        return false;
    }
    return true;
}

}  // namespace facetine
