// Records a window session as a headless script: before every frame, the ticks
// that passed, the status byte when it changed (the one the frame's key was typed
// with, HostStatusForNextKey), the mouse motion and buttons, and the keys
// that entered the buffer (by name where they have one: "key q", "ext Left"), then
// "frame" (runs of idle frames as "frame N").
// Replaying the script in a folder with the same starting model gives the same
// frames and the same saved model.
#pragma once
#include <functional>
#include <string>

namespace facetine {

// Where a recording goes as it is made (the host's file, host_recording_file.h):
// write takes the next text whole or says why not; finish ends the recording
// and says why when it could not end it whole.
struct RecordingSink {
    std::function<bool(const std::string& text, std::string& reason)> write;
    std::function<bool(std::string& reason)> finish;
};

// Starts recording into sink; its first text is the script's heading.
void StartRecording(RecordingSink sink);

// Call once before every frame, after the host has taken in its input.
void RecordFrame();

// Writes what is still held back and finishes the sink; false with the reason
// of the first write that failed (no write is tried after it) or of the finish.
bool StopRecording(std::string& reason);

}  // namespace facetine
