// Undo and redo of the changes to the model.
//
// A change is whatever one key does to the model as a save would write it or to
// the pending corners: DispatchKey notes the model before the key (NoteKeyStart)
// and, after the key's command and FollowCursor, keeps what the key changed as one
// step (NoteKeyEnd). Consecutive cursor-key moves of the same selection make one
// step. Ctrl+Z (code 26) undoes the latest step; Ctrl+Y (25) and Ctrl+Shift+Z (26
// with a Shift key held) redo it. A new change after undos drops the steps that
// could have been redone.
//
// What a step restores is the whole storage (every slot and byte of the five
// arrays, the spare group and the slots that carry no meaning included), the
// polygon count and the pending count, bit for bit, so that what a later save or
// a later command does is the same as if the change had never been made. It also
// brings back the selection of that moment (before the change on undo, the one
// the undo found on redo), except that a corner selection is cleared unless the
// corner sits exactly on the cursor: the cursor is not moved by an undo, and a
// selected corner away from it would be pulled onto it by the next key. The cursor, its step and colour, the camera,
// the background and the key list are not part of a step.
//
// A step keeps only the values the change replaced, in runs of neighbouring
// elements; undo and redo swap them with the model's, so one copy serves both
// ways. "p" and "b", which shift part of the list by one group, and "h", which
// moves every corner, are kept as that shift or move plus the few values it does
// not account for, whenever that is smaller. The steps together stay
// within HISTORY_BUDGET_BYTES; the oldest are dropped beyond it. No step holds
// more than the storage once (MAX_STEP_BYTES), so at least 1000 steps always fit.
//
// The model changed other than by a key (a test, a load) makes the steps
// meaningless: the next key forgets them.
//
// Unsaved changes are model/unsaved.h's; ResetHistory (start-up) notes the model as
// loaded as saved.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "display/key_codes.h"
#include "model/model.h"

namespace facetine {

constexpr int16_t UNDO_KEY = display::KEY_CTRL_Z;  // with a Shift key held it redoes
constexpr int16_t REDO_KEY = display::KEY_CTRL_Y;
constexpr size_t HISTORY_BUDGET_BYTES = size_t(56) << 20;

// The model and the pending corners, whole: what a step restores.
struct ModelImage {
    int16_t polygonCount;
    int16_t pendingCount;
    float coordX[model::MODEL_SLOTS];
    float coordY[model::MODEL_SLOTS];
    float coordZ[model::MODEL_SLOTS];
    uint8_t vertexCount[model::MODEL_GROUPS];
    uint8_t colour[model::MODEL_GROUPS];
};

// Elements first .. first+count-1 of one of the five arrays (0..2 coordX/Y/Z,
// 3 vertexCount, 4 colour); their values follow each other in the step's values.
struct HistoryRun {
    uint8_t array;
    uint16_t first;
    uint16_t count;
};

// How a step's whole-list command moved the groups or the corners, undone before
// (and redone after) the values are swapped:
//   ROTATE_DOWN "p": groups a..b, group a moved to b and the others one down;
//   ROTATE_UP   "b": groups a..b, group b moved to a and the others one up;
//   WARP        "h": the used corners of polygons 0..a-1 moved by warpBy; the
//               values a subtraction does not give back exactly are kept in
//               warpRuns / warpValues.
enum class StepShape : uint8_t { PLAIN, ROTATE_DOWN, ROTATE_UP, WARP };

struct HistoryStep {
    StepShape shape = StepShape::PLAIN;
    bool cursorMove = false;  // made by cursor keys; the next move may join it
    int16_t a = 0, b = 0;     // ROTATE_*: first and last group; WARP: polygon count
    float warpBy[3] = {0, 0, 0};
    std::vector<HistoryRun> warpRuns;
    std::vector<uint8_t> warpValues;
    // The values of the other side of the step: before it while it is done, after it
    // while it is undone.
    std::vector<HistoryRun> runs;
    std::vector<uint8_t> values;
    int16_t polygonCount = 0, pendingCount = 0;
    int16_t selectedPolygon = -1, selectedVertexPolygon = -1, selectedVertexIndex = -1;
    size_t bytes = 0;  // what the step takes in memory, its own record included
};

// The most a step can take: its record, every value of the storage, and the run of
// each array that no unchanged stretch pays for (a run ends only where the
// unchanged elements after it cost more than a new run), each block with the
// allocator's bookkeeping.
constexpr size_t MAX_STEP_BYTES = sizeof(HistoryStep) + sizeof(ModelImage) + 5 * sizeof(HistoryRun) + 4 * 16;
static_assert(MAX_STEP_BYTES * 1000 <= HISTORY_BUDGET_BYTES, "1000 of the largest steps fit in the budget");

struct EditHistory {
    std::deque<HistoryStep> steps;
    size_t done = 0;                            // steps[0..done-1] can be undone, steps[done..] redone
    size_t bytes = 0;                           // sum of the steps' bytes
    size_t budgetBytes = HISTORY_BUDGET_BYTES;  // the oldest steps go beyond it
    bool moveOpen = false;                      // the latest step is cursor moves the next move joins
    ModelImage mirror;                          // the model as the history last saw it
    ModelImage scratch;                         // working image of a key's change
};

extern EditHistory history;

// Forgets every step; the model as it is counts as saved. Start-up calls it after
// the load.
void ResetHistory();

// Around one key: before its command, and after its command and FollowCursor.
// `code` is the character code (0 for an extended key), `scanCode` the extended
// key's scan code.
void NoteKeyStart(int16_t code, int16_t scanCode);
void NoteKeyEnd(int16_t code, int16_t scanCode);

// Ctrl+Z and the redo keys; each returns false when there is no step to take.
bool UndoChange();
bool RedoChange();
size_t UndoSteps();
size_t RedoSteps();

}  // namespace facetine
