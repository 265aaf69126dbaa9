// The editor's life: start-up, one frame after another, shutdown.
//
// StartEditor sets the state to its initial values, takes the frame and model
// storage (cleared), switches to the graphics mode, builds the row offsets and masks
// floating-point exceptions, loads the four colour ramps and the model file, and sets
// the camera's near distance to 1.0. The camera constants are set before it, at
// program start (StartProgram).
//
// RunFrame runs one frame: clear, mouse, eye, scene, at most one key, readouts,
// copy to video memory, pointer pixel. It returns false once the frame's key was
// lower-case q (code 113), the loop's only exit.
#pragma once
#include <cstdint>

namespace facetine {

void StartProgram();  // program start: platform and camera at their initial state
void StartEditor();
bool RunFrame();
void StopEditor();  // back to text mode; nothing is saved

// The colour of the pointer pixel: 191 on background 0, else 0.
uint8_t PointerColour();

}  // namespace facetine

// The whole run: StartEditor, frames until RunFrame or the host says stop, StopEditor.
// HostBeforeFrame, when set, runs before every frame (a window shows the last frame
// and gathers input there) and returns false to end the run (window closed).
void RunEditor();
extern bool (*HostBeforeFrame)();
