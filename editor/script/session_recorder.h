// Records a window session as a headless script: before every frame, the ticks
// that passed, the status byte when it changed (the one the frame's key was typed
// with, HostStatusForNextKey), the mouse motion and buttons, and the keys
// that entered the buffer (by name where they have one: "key q", "ext Left"), then
// "frame" (runs of idle frames as "frame N").
// Replaying the script in a folder with the same starting model gives the same
// frames and the same saved model.
#pragma once
#include <string>

namespace facetine {

bool StartRecording(const char* path, std::string& reason);

// Call once before every frame, after the host has taken in its input.
void RecordFrame();

// Writes what is still held back and closes the file; false when any write failed.
bool StopRecording(std::string& reason);

}  // namespace facetine
