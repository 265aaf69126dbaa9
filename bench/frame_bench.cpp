// One editor frame with a full model against the bare frame (clear and copy), in
// the same run; and the editor's whole frame (RunFrame, as the headless host runs
// it) on the same scene, the native figure the web page's frame is measured
// against (bench/web_frame_bench.mjs). The scene: bench/frame_scene.h.
//
//   build/bench/frame_bench --benchmark_repetitions=15 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/frame_scene.h"
#include "display/display.h"
#include "display/platform.h"
#include "editor/core/frame_loop.h"
#include "editor/core/editor_state.h"
#include "model/model.h"
#include "editor/core/readouts.h"
#include "editor/core/scene.h"
#include "view3d/camera.h"

using display::FRAME_BYTES;
using facetine::DrawReadouts;
using facetine::DrawScene;
using facetine::RunFrame;
using facetine::StopEditor;

namespace {

std::vector<uint8_t> frameStorage(FRAME_BYTES);
std::vector<uint8_t> screenStorage(FRAME_BYTES);

void SetUpEditor() { SetUpBenchScene(frameStorage.data()); }

void BM_BareFrame(benchmark::State& state) {
    SetUpEditor();
    for (auto _ : state) {
        FillFrame(FrameBuffer, BACKGROUND_COLOURS[editor.backgroundIndex]);
        CopyFrame(screenStorage.data(), FrameBuffer);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BareFrame);

void BM_FullModelFrame(benchmark::State& state) {
    SetUpEditor();
    uint32_t ticks = 0;
    for (auto _ : state) {
        FillFrame(FrameBuffer, BACKGROUND_COLOURS[editor.backgroundIndex]);
        camera.cameraPosition = editor.cameraOrigin;
        MoveCameraAlongView(-editor.cameraDistance);
        DrawScene(ticks++);
        DrawReadouts();
        CopyFrame(screenStorage.data(), FrameBuffer);
        benchmark::ClobberMemory();
    }
    state.counters["polygons"] = polygonCount;
}
BENCHMARK(BM_FullModelFrame);

// The editor's frame as the headless host runs it, one tick a frame.
void BM_EditorFrame(benchmark::State& state) {
    StartBenchEditor();
    for (auto _ : state) {
        HostAddTicks(1);
        benchmark::DoNotOptimize(RunFrame());
        benchmark::ClobberMemory();
    }
    StopEditor();
    state.counters["polygons"] = polygonCount;
}
BENCHMARK(BM_EditorFrame);

}  // namespace

BENCHMARK_MAIN();
