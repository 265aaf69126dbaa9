// The scene the frame benchmarks draw, natively and in the web page: a model of
// 1000 polygons of mixed sizes (large ones that reach past the window edges or
// behind the eye, a closed sphere of small quadrilaterals and triangles, small
// triangles scattered around it), seen by a camera turned to BENCH_YAW and
// BENCH_PITCH (from the starting camera, a drag with the left button by -35, 25
// mickeys), with a polygon and a corner selected in the scene benchmarks.
#pragma once
#include <cstdint>

constexpr float BENCH_YAW = 35.0f;
constexpr float BENCH_PITCH = -25.0f;

// Replaces the editor's model with the benchmark model.
void BuildBenchModel();

// The drawing state for the scene alone: frame at frame, row offsets, camera,
// model and selection (no platform, no editor start-up).
void SetUpBenchScene(uint8_t* frame);

// The editor started as the program starts it (platform reset, StartEditor), then
// given the benchmark model and the turned camera (nothing selected, as after the
// page opens the model and the camera is dragged round), so that RunFrame draws it.
void StartBenchEditor();
