// The editor's undo history on a 1000-polygon model, made by keys as a session
// makes it: the memory the steps take (counted by the history and measured as the
// heap in use) and the time of a key, of undoing every step and of redoing them.
//
//   TenThousandEdits: 10000 steps of everyday editing (moves of polygons and
//     corners, corners placed and joined, polygons removed, colours, contrast and
//     luminosity, "p", "b", "h").
//   WeldedDrags: every corner of the model welded at one point and dragged, one
//     step per move, each step about 16 KB: the budget keeps the newest steps.
//
//   build/bench/history_bench
//
// Counters: steps (kept), history_MB (the steps' own count of their bytes),
// heap_MB (growth of the heap in use over the session, from mallinfo2), keys
// (pressed to make the steps; the time is theirs, commands included), and the
// time of an undo and a redo per step.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <random>

#include "display/input.h"
#include "display/platform.h"
#include "editor/core/dispatch_key.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "model/model.h"
#include "view3d/camera.h"

using display::ResetPlatform;
using facetine::history;
using facetine::RedoChange;
using facetine::ResetHistory;
using facetine::UndoChange;
using facetine::UndoSteps;
using model::ClearModel;

namespace {

constexpr int STEPS = 10000;

size_t keysPressed = 0;

void Key(int code) {
    ++keysPressed;
    HostPushKey(static_cast<uint8_t>(code));
    DispatchKey();
}

void Ext(int scanCode) {
    ++keysPressed;
    HostPushExtendedKey(static_cast<uint8_t>(scanCode));
    DispatchKey();
}

constexpr int MOVES[] = {72, 73, 75, 77, 80, 81};

void StartEditorState() {
    ResetPlatform();
    editor = EditorState{};
    camera = Camera{};
    InitCameraConstants();
    camera.nearDistance = 1.0f;
}

// 1000 polygons on a grid of whole units, triangles and quads, colours 1..62.
void GridModel() {
    ClearModel();
    for (int i = 0; i < MAX_POLYGONS; ++i) {
        vertexCount[i] = static_cast<uint8_t>(3 + i % 2);
        colour[i] = static_cast<uint8_t>(1 + i % 62);
        const float x = static_cast<float>((i % 40) * 10 - 200), y = static_cast<float>((i / 40) * 10 - 125);
        for (int k = 0; k < 4; ++k) {
            coordX[4 * i + k] = x + (k == 1 || k == 2 ? 10.0f : 0.0f);
            coordY[4 * i + k] = y + (k >= 2 ? 10.0f : 0.0f);
            coordZ[4 * i + k] = static_cast<float>(i % 7);
        }
    }
    polygonCount = MAX_POLYGONS;
}

size_t HeapInUse() { return mallinfo2().uordblks; }

// One edit of an everyday session; nearly every one makes one step.
void Edit(std::mt19937& random) {
    const int pick = static_cast<int>(random() % 100);
    editor.selectedPolygon = -1;
    editor.selectedVertexPolygon = -1;
    editor.selectedVertexIndex = -1;
    if (pick < 20) {  // a polygon dragged by a few cursor keys
        editor.selectedPolygon = static_cast<int16_t>(random() % polygonCount);
        const int moves = 1 + static_cast<int>(random() % 5);
        const int scan = MOVES[random() % 6];
        for (int n = 0; n < moves; ++n) Ext(scan);
        Key(122);            // the background: a key between steps
    } else if (pick < 30) {  // a corner dragged, with the corners welded to it
        Ext(MOVES[random() % 6]);
        Key(92);
        Ext(MOVES[random() % 6]);
        Ext(MOVES[random() % 6]);
        Key(92);
    } else if (pick < 55) {  // the latest polygon removed, or corners placed and joined
        if (editor.pendingCount == 0 && polygonCount == MAX_POLYGONS) {
            Key(8);
        } else if (editor.pendingCount < 3) {
            Ext(MOVES[random() % 6]);
            Key(32);
        } else {
            Key(13);
        }
    } else if (pick < 70) {  // a polygon's colour
        editor.selectedPolygon = static_cast<int16_t>(random() % polygonCount);
        editor.cursorColour = static_cast<int16_t>(1 + (colour[editor.selectedPolygon] + 1 + random() % 60) % 62);
        Key(58);
    } else if (pick < 80) {  // contrast and luminosity
        static const int CODES[] = {67, 99, 76, 108};
        Key(CODES[random() % 4]);
    } else if (pick < 95) {  // a polygon to the top or the bottom
        const bool last = random() % 2;
        editor.selectedPolygon =
            static_cast<int16_t>(last ? random() % (polygonCount - 1) : 1 + random() % (polygonCount - 1));
        Key(last ? 112 : 98);
    } else {  // the whole model moved by the cursor
        Ext(MOVES[random() % 6]);
        Key(104);
    }
}

void TenThousandEdits(benchmark::State& state) {
    size_t historyBytes = 0, heapBytes = 0, steps = 0, keys = 0;
    double undoSeconds = 0, redoSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        StartEditorState();
        GridModel();
        ResetHistory();
        std::mt19937 random(2026);
        const size_t heapBefore = HeapInUse();
        keysPressed = 0;
        state.ResumeTiming();
        for (int edits = 0; UndoSteps() < STEPS && edits < 4 * STEPS; ++edits) Edit(random);
        state.PauseTiming();
        historyBytes = history.bytes;
        heapBytes = HeapInUse() - heapBefore;
        steps = UndoSteps();
        keys = keysPressed;
        auto t0 = std::chrono::steady_clock::now();
        while (UndoChange()) {
        }
        auto t1 = std::chrono::steady_clock::now();
        while (RedoChange()) {
        }
        auto t2 = std::chrono::steady_clock::now();
        undoSeconds = std::chrono::duration<double>(t1 - t0).count();
        redoSeconds = std::chrono::duration<double>(t2 - t1).count();
        state.ResumeTiming();
    }
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["history_MB"] = historyBytes / 1.0e6;
    state.counters["heap_MB"] = heapBytes / 1.0e6;
    state.counters["bytes_per_step"] = static_cast<double>(historyBytes) / steps;
    state.counters["keys"] = static_cast<double>(keys);
    state.counters["undo_us_per_step"] = undoSeconds * 1e6 / steps;
    state.counters["redo_us_per_step"] = redoSeconds * 1e6 / steps;
}

void WeldedDrags(benchmark::State& state) {
    size_t historyBytes = 0, heapBytes = 0, steps = 0, made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        StartEditorState();
        GridModel();
        for (int s = 0; s < MAX_POLYGONS * 4; ++s) coordX[s] = coordY[s] = coordZ[s] = 0.0f;
        ResetHistory();
        Key(92);  // the corner at the cursor, welded to all the others
        const size_t heapBefore = HeapInUse();
        state.ResumeTiming();
        for (made = 0; made < STEPS; ++made) {
            Ext(MOVES[made % 6]);
            Key(122);
        }
        state.PauseTiming();
        historyBytes = history.bytes;
        heapBytes = HeapInUse() - heapBefore;
        steps = UndoSteps();
        state.ResumeTiming();
    }
    state.counters["steps_made"] = static_cast<double>(made);
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["history_MB"] = historyBytes / 1.0e6;
    state.counters["heap_MB"] = heapBytes / 1.0e6;
    state.counters["bytes_per_step"] = static_cast<double>(historyBytes) / steps;
}

}  // namespace

BENCHMARK(TenThousandEdits)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(WeldedDrags)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

BENCHMARK_MAIN();
