#include "editor/core/history.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "model/corners.h"
#include "display/key_codes.h"
#include "editor/core/editor_state.h"
#include "model/unsaved.h"

using display::SCAN_DOWN;
using display::SCAN_LEFT;
using display::SCAN_PAGE_DOWN;
using display::SCAN_PAGE_UP;
using display::SCAN_RIGHT;
using display::SCAN_UP;
using model::MODEL_GROUPS;
using model::MODEL_SLOTS;
using model::NoteModelSaved;
using model::SlotOf;

namespace facetine {

EditHistory history;

namespace {

constexpr int ARRAYS = 5;
constexpr size_t RUN_COST = sizeof(HistoryRun);
constexpr size_t ALLOCATION_COST = 16;  // the allocator's bookkeeping per block

// The five arrays of the model, or of an image, as bytes.
struct Storage {
    uint8_t* array[ARRAYS];
};
constexpr size_t ELEMENT_SIZE[ARRAYS] = {4, 4, 4, 1, 1};
constexpr int ELEMENTS[ARRAYS] = {MODEL_SLOTS, MODEL_SLOTS, MODEL_SLOTS, MODEL_GROUPS, MODEL_GROUPS};

Storage Live() {
    return {{reinterpret_cast<uint8_t*>(coordX), reinterpret_cast<uint8_t*>(coordY), reinterpret_cast<uint8_t*>(coordZ),
             vertexCount, colour}};
}

Storage Of(ModelImage& image) {
    return {{reinterpret_cast<uint8_t*>(image.coordX), reinterpret_cast<uint8_t*>(image.coordY),
             reinterpret_cast<uint8_t*>(image.coordZ), image.vertexCount, image.colour}};
}

void Capture(ModelImage& image) {
    image.polygonCount = polygonCount;
    image.pendingCount = editor.pendingCount;
    const Storage from = Live(), to = Of(image);
    for (int a = 0; a < ARRAYS; ++a) std::memcpy(to.array[a], from.array[a], ELEMENT_SIZE[a] * ELEMENTS[a]);
}

bool MatchesModel(ModelImage& image) {
    if (image.polygonCount != polygonCount || image.pendingCount != editor.pendingCount) return false;
    const Storage live = Live(), mine = Of(image);
    for (int a = 0; a < ARRAYS; ++a)
        if (std::memcmp(live.array[a], mine.array[a], ELEMENT_SIZE[a] * ELEMENTS[a]) != 0) return false;
    return true;
}

// ---- Runs of values ----

// Appends to runs and values the elements of `other` that differ from `current`,
// with the values of `other`. Unchanged elements between two changed ones join the
// run while they cost less than starting a new run would.
void AddDifferences(const Storage& other, const Storage& current, std::vector<HistoryRun>& runs,
                    std::vector<uint8_t>& values) {
    for (int a = 0; a < ARRAYS; ++a) {
        const size_t size = ELEMENT_SIZE[a];
        const uint8_t* was = other.array[a];
        const uint8_t* now = current.array[a];
        auto same = [&](int i) { return std::memcmp(was + i * size, now + i * size, size) == 0; };
        for (int i = 0; i < ELEMENTS[a];) {
            if (same(i)) {
                ++i;
                continue;
            }
            const int first = i;
            int end = i + 1;
            for (int j = end; j < ELEMENTS[a] && size_t(j - end) * size <= RUN_COST; ++j)
                if (!same(j)) end = j + 1;
            runs.push_back({static_cast<uint8_t>(a), static_cast<uint16_t>(first), static_cast<uint16_t>(end - first)});
            values.insert(values.end(), was + first * size, was + end * size);
            i = end;
        }
    }
}

// Exchanges the values of the runs with the storage's.
void SwapValues(const std::vector<HistoryRun>& runs, std::vector<uint8_t>& values, const Storage& storage) {
    size_t at = 0;
    for (const HistoryRun& run : runs) {
        const size_t size = ELEMENT_SIZE[run.array];
        uint8_t* place = storage.array[run.array] + run.first * size;
        std::swap_ranges(place, place + run.count * size, values.begin() + static_cast<ptrdiff_t>(at));
        at += run.count * size;
    }
}

// Writes the values of the runs into the storage.
void PutValues(const std::vector<HistoryRun>& runs, const std::vector<uint8_t>& values, const Storage& storage) {
    size_t at = 0;
    for (const HistoryRun& run : runs) {
        const size_t size = ELEMENT_SIZE[run.array];
        std::memcpy(storage.array[run.array] + run.first * size, values.data() + at, run.count * size);
        at += run.count * size;
    }
}

// ---- Shapes ----

// Groups first..last: each moves one down and `first` goes to `last` (down), or
// each moves one up and `last` goes to `first` (up).
void Rotate(const Storage& s, int first, int last, bool down) {
    for (int a = 0; a < ARRAYS; ++a) {
        const size_t groupBytes = ELEMENT_SIZE[a] * (a < 3 ? SLOTS_PER_POLYGON : 1);
        uint8_t* begin = s.array[a] + first * groupBytes;
        uint8_t* end = s.array[a] + (last + 1) * groupBytes;
        if (down) std::rotate(begin, begin + groupBytes, end);
        else std::rotate(begin, end - groupBytes, end);
    }
}

float* Axis(const Storage& s, int axis) { return reinterpret_cast<float*>(s.array[axis]); }

// Moves the used corners of polygons 0..polygons-1 by `by`, or back (each value
// rounded to float32 as the warp command rounds it).
void Warp(const Storage& s, int polygons, const float by[3], bool back) {
    const uint8_t* counts = s.array[3];
    for (int i = 0; i < polygons; ++i) {
        const int corners = counts[i] < SLOTS_PER_POLYGON ? counts[i] : SLOTS_PER_POLYGON;
        for (int k = 0; k < corners; ++k)
            for (int axis = 0; axis < 3; ++axis) {
                float& v = Axis(s, axis)[SlotOf(i, k)];
                v = back ? v - by[axis] : v + by[axis];
            }
    }
}

// The values of `before` that moving there and back does not give again.
void AddWarpLosses(ModelImage& before, HistoryStep& step) {
    Storage s = Of(before);
    const uint8_t* counts = s.array[3];
    for (int axis = 0; axis < 3; ++axis) {
        const float* v = Axis(s, axis);
        const float by = step.warpBy[axis];
        for (int i = 0; i < step.a; ++i) {
            const int corners = counts[i] < SLOTS_PER_POLYGON ? counts[i] : SLOTS_PER_POLYGON;
            for (int k = 0; k < corners; ++k) {
                const int slot = SlotOf(i, k);
                const float there = v[slot] + by;
                const float back = there - by;
                if (std::bit_cast<uint32_t>(back) == std::bit_cast<uint32_t>(v[slot])) continue;
                HistoryRun* last = step.warpRuns.empty() ? nullptr : &step.warpRuns.back();
                if (last && last->array == axis && last->first + last->count == slot) ++last->count;
                else step.warpRuns.push_back({static_cast<uint8_t>(axis), static_cast<uint16_t>(slot), 1});
                const auto* bytes = reinterpret_cast<const uint8_t*>(&v[slot]);
                step.warpValues.insert(step.warpValues.end(), bytes, bytes + 4);
            }
        }
    }
}

void ShapeForward(const HistoryStep& step, const Storage& s) {
    switch (step.shape) {
        case StepShape::PLAIN: break;
        case StepShape::ROTATE_DOWN: Rotate(s, step.a, step.b, true); break;
        case StepShape::ROTATE_UP: Rotate(s, step.a, step.b, false); break;
        case StepShape::WARP: Warp(s, step.a, step.warpBy, false); break;
    }
}

void ShapeBack(const HistoryStep& step, const Storage& s) {
    switch (step.shape) {
        case StepShape::PLAIN: break;
        case StepShape::ROTATE_DOWN: Rotate(s, step.a, step.b, false); break;
        case StepShape::ROTATE_UP: Rotate(s, step.a, step.b, true); break;
        case StepShape::WARP:
            Warp(s, step.a, step.warpBy, true);
            PutValues(step.warpRuns, step.warpValues, s);
            break;
    }
}

// ---- Steps ----

template <typename T>
size_t HeapBytes(std::vector<T>& v) {
    v.shrink_to_fit();
    return v.capacity() ? v.capacity() * sizeof(T) + ALLOCATION_COST : 0;
}

size_t StepBytes(HistoryStep& step) {
    return sizeof(HistoryStep) + HeapBytes(step.warpRuns) + HeapBytes(step.warpValues) + HeapBytes(step.runs) +
           HeapBytes(step.values);
}

// The step from history.mirror (the model before the key) to the model now, in
// the given shape: the values the shape does not account for.
HistoryStep BuildStep(const HistoryStep& shape) {
    HistoryStep step = shape;
    std::memcpy(&history.scratch, &history.mirror, sizeof history.scratch);
    if (step.shape == StepShape::WARP) AddWarpLosses(history.mirror, step);
    ShapeForward(step, Of(history.scratch));
    AddDifferences(Of(history.scratch), Live(), step.runs, step.values);
    step.polygonCount = history.mirror.polygonCount;
    step.pendingCount = history.mirror.pendingCount;
    step.bytes = StepBytes(step);
    return step;
}

void DropRedoSteps() {
    while (history.steps.size() > history.done) {
        history.bytes -= history.steps.back().bytes;
        history.steps.pop_back();
    }
}

void Push(HistoryStep&& step) {
    DropRedoSteps();
    history.bytes += step.bytes;
    history.steps.push_back(std::move(step));
    history.done = history.steps.size();
    while (history.bytes > history.budgetBytes && history.steps.size() > 1) {
        history.bytes -= history.steps.front().bytes;
        history.steps.pop_front();
        --history.done;
    }
}

void ForgetSteps() {
    history.steps.clear();
    history.done = 0;
    history.bytes = 0;
    history.moveOpen = false;
}

// The steps apply only to the model they were made on.
bool ModelAsLastSeen() {
    if (MatchesModel(history.mirror)) return true;
    ForgetSteps();
    Capture(history.mirror);
    return false;
}

bool IsCursorMove(int16_t code, int16_t scanCode) {
    if (code != 0) return false;
    switch (scanCode) {
        case SCAN_UP:
        case SCAN_PAGE_UP:
        case SCAN_LEFT:
        case SCAN_RIGHT:
        case SCAN_DOWN:
        case SCAN_PAGE_DOWN: return true;
        default: return false;
    }
}

// What the key about to run will do to the list as a whole, read from the model
// and the editor before it runs. Only the size of a step depends on this guess:
// whatever the shape leaves unexplained is kept as values.
HistoryStep ShapeFor(int16_t code) {
    HistoryStep shape;
    const int s = editor.selectedPolygon;
    if (code == 'p' && s >= 0 && s < polygonCount - 1) {
        shape.shape = StepShape::ROTATE_DOWN;
        shape.a = static_cast<int16_t>(s);
        shape.b = static_cast<int16_t>(polygonCount - 1);
    } else if (code == 'b' && s >= 1 && s < polygonCount) {
        shape.shape = StepShape::ROTATE_UP;
        shape.a = 0;
        shape.b = static_cast<int16_t>(s);
    } else if (code == 'h' && polygonCount > 0) {
        shape.shape = StepShape::WARP;
        shape.a = polygonCount;
        shape.warpBy[0] = editor.cursorPos.x;
        shape.warpBy[1] = editor.cursorPos.y;
        shape.warpBy[2] = editor.cursorPos.z;
    }
    return shape;
}

struct Selection {
    int16_t polygon, vertexPolygon, vertexIndex;
    bool operator==(const Selection&) const = default;
};

Selection CurrentSelection() {
    return {editor.selectedPolygon, editor.selectedVertexPolygon, editor.selectedVertexIndex};
}

// What the key in progress was found to be at its start.
HistoryStep keyShape;
Selection keySelection{-1, -1, -1};
Selection moveSelection{-1, -1, -1};  // the selection the open cursor-move step drags

void SwapSelection(HistoryStep& step) {
    std::swap(step.selectedPolygon, editor.selectedPolygon);
    std::swap(step.selectedVertexPolygon, editor.selectedVertexPolygon);
    std::swap(step.selectedVertexIndex, editor.selectedVertexIndex);
    // The selection comes from a moment the model was as it is now, so it names
    // nothing that is not there; but a corner stays selected only while it sits on
    // the cursor, which the undo does not move.
    const int p = editor.selectedVertexPolygon, k = editor.selectedVertexIndex;
    bool keepCorner = p >= 0 && p < polygonCount && k >= 0 && k < SLOTS_PER_POLYGON;
    if (keepCorner) {
        const int slot = SlotOf(p, k);
        keepCorner = std::bit_cast<uint32_t>(coordX[slot]) == std::bit_cast<uint32_t>(editor.cursorPos.x) &&
                     std::bit_cast<uint32_t>(coordY[slot]) == std::bit_cast<uint32_t>(editor.cursorPos.y) &&
                     std::bit_cast<uint32_t>(coordZ[slot]) == std::bit_cast<uint32_t>(editor.cursorPos.z);
    }
    if (!keepCorner) {
        editor.selectedVertexPolygon = -1;
        editor.selectedVertexIndex = -1;
    }
}

void SwapCounts(HistoryStep& step) {
    std::swap(step.polygonCount, polygonCount);
    std::swap(step.pendingCount, editor.pendingCount);
}

}  // namespace

void ResetHistory() {
    ForgetSteps();
    Capture(history.mirror);
    NoteModelSaved();
}

void NoteKeyStart(int16_t code, int16_t scanCode) {
    ModelAsLastSeen();
    keySelection = CurrentSelection();
    keyShape = ShapeFor(code);
    const bool joins = IsCursorMove(code, scanCode) && history.moveOpen && history.done == history.steps.size() &&
                       !history.steps.empty() && keySelection == moveSelection;
    if (!joins) history.moveOpen = false;
}

void NoteKeyEnd(int16_t code, int16_t scanCode) {
    const bool move = IsCursorMove(code, scanCode);
    if (history.moveOpen && move) {
        // The open step is rebuilt from the model before its first move.
        HistoryStep& open = history.steps.back();
        std::memcpy(&history.scratch, &history.mirror, sizeof history.scratch);
        PutValues(open.runs, open.values, Of(history.scratch));
        history.scratch.polygonCount = open.polygonCount;
        history.scratch.pendingCount = open.pendingCount;
        std::memcpy(&history.mirror, &history.scratch, sizeof history.mirror);
        HistoryStep joined = BuildStep(HistoryStep{});
        joined.cursorMove = true;
        joined.selectedPolygon = open.selectedPolygon;
        joined.selectedVertexPolygon = open.selectedVertexPolygon;
        joined.selectedVertexIndex = open.selectedVertexIndex;
        history.bytes -= open.bytes;
        history.steps.pop_back();
        history.done = history.steps.size();
        if (MatchesModel(history.mirror)) history.moveOpen = false;  // back where the moves began: nothing to undo
        else Push(std::move(joined));
        Capture(history.mirror);
        return;
    }
    history.moveOpen = false;
    if (MatchesModel(history.mirror)) return;  // the key changed nothing

    HistoryStep step = BuildStep(HistoryStep{});
    if (keyShape.shape != StepShape::PLAIN) {
        HistoryStep shaped = BuildStep(keyShape);
        if (shaped.bytes < step.bytes) step = std::move(shaped);
    }
    step.cursorMove = move;
    step.selectedPolygon = keySelection.polygon;
    step.selectedVertexPolygon = keySelection.vertexPolygon;
    step.selectedVertexIndex = keySelection.vertexIndex;
    Push(std::move(step));
    history.moveOpen = move;
    moveSelection = keySelection;
    Capture(history.mirror);
}

bool UndoChange() {
    history.moveOpen = false;
    if (!ModelAsLastSeen() || history.done == 0) return false;
    HistoryStep& step = history.steps[history.done - 1];
    SwapValues(step.runs, step.values, Live());
    ShapeBack(step, Live());
    SwapCounts(step);
    SwapSelection(step);
    --history.done;
    Capture(history.mirror);
    return true;
}

bool RedoChange() {
    history.moveOpen = false;
    if (!ModelAsLastSeen() || history.done == history.steps.size()) return false;
    HistoryStep& step = history.steps[history.done];
    ShapeForward(step, Live());
    SwapValues(step.runs, step.values, Live());
    SwapCounts(step);
    SwapSelection(step);
    ++history.done;
    Capture(history.mirror);
    return true;
}

size_t UndoSteps() { return history.done; }
size_t RedoSteps() { return history.steps.size() - history.done; }

}  // namespace facetine
