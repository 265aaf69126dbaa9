// Undo and redo as a property of whole sessions: random keys on random models,
// each session seeded so that a failure repeats. The test keeps its own account of
// the steps (the model after every change, moves of one selection in a row
// counted as one change); every undo must give the model before the change and
// every redo the model after it, bit for bit, and at the end of a session undoing
// step by step gives the saved bytes in reverse order, redoing them forward again.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "editor/core/tests/history_support.h"

using display::KB_CAPS_LOCK;
using display::KeyboardStatusByte;
using facetine::EditorTest;
using facetine::RedoSteps;
using facetine::ResetHistory;
using facetine::UndoSteps;
using view3d::Vec3f;

namespace {

using namespace history_support;

enum class Kind { CHANGE, SELECT, VIEW, MOVE, UNDO, REDO, SHIFT_REDO, CAPS };

struct KeyChoice {
    Kind kind;
    bool extended;
    int code;
    int weight;
};

// Every key with a command, the undo keys, and Caps Lock (which frees a dragged
// corner from the corners welded to it). Moves come often, so that selections
// travel and runs of moves form.
const KeyChoice KEYS[] = {
    {Kind::CHANGE, false, 13, 6},  {Kind::CHANGE, false, 8, 5},   {Kind::CHANGE, false, 32, 10},
    {Kind::CHANGE, false, 116, 2}, {Kind::CHANGE, false, 104, 2}, {Kind::CHANGE, false, 112, 3},
    {Kind::CHANGE, false, 98, 3},  {Kind::CHANGE, false, 58, 3},  {Kind::CHANGE, false, 67, 2},
    {Kind::CHANGE, false, 99, 2},  {Kind::CHANGE, false, 76, 2},  {Kind::CHANGE, false, 108, 2},
    {Kind::SELECT, false, 92, 4},  {Kind::SELECT, false, 118, 2}, {Kind::SELECT, false, 115, 3},
    {Kind::SELECT, false, 110, 3}, {Kind::VIEW, false, 43, 1},    {Kind::VIEW, false, 45, 1},
    {Kind::VIEW, false, 46, 1},    {Kind::VIEW, false, 111, 1},   {Kind::VIEW, false, 120, 1},
    {Kind::VIEW, false, 122, 1},   {Kind::VIEW, true, 59, 1},     {Kind::VIEW, true, 141, 1},
    {Kind::VIEW, true, 145, 1},    {Kind::VIEW, true, 118, 1},    {Kind::VIEW, true, 132, 1},
    {Kind::MOVE, true, 72, 4},     {Kind::MOVE, true, 73, 3},     {Kind::MOVE, true, 75, 4},
    {Kind::MOVE, true, 77, 4},     {Kind::MOVE, true, 80, 4},     {Kind::MOVE, true, 81, 3},
    {Kind::UNDO, false, 26, 8},    {Kind::REDO, false, 25, 3},    {Kind::SHIFT_REDO, false, 26, 2},
    {Kind::CAPS, false, 0, 1},
};

// Coordinates on a coarse grid, so that corners of different polygons meet and
// drag together; a few fractions, negative zeros and one NaN besides.
float Coordinate(std::mt19937& random) {
    const int pick = static_cast<int>(random() % 40);
    if (pick == 0) return -0.0f;
    if (pick == 1) return static_cast<float>(random() % 2001) / 64.0f - 15.6f;
    return static_cast<float>(static_cast<int>(random() % 9) * 5 - 20);
}

// A starting model of `count` polygons: mostly triangles and quads, now and then a
// count a file can hold but the editor never makes; colours of any byte value.
void RandomModel(std::mt19937& random, int count) {
    for (int i = 0; i < count; ++i) {
        const int pick = static_cast<int>(random() % 20);
        vertexCount[i] = static_cast<uint8_t>(pick < 9     ? 3
                                              : pick < 18  ? 4
                                              : pick == 18 ? random() % 3
                                                           : 5 + random() % 250);
        colour[i] = static_cast<uint8_t>(random() % 256);
        for (int k = 0; k < 4; ++k) {
            const int slot = 4 * i + k;
            coordX[slot] = Coordinate(random);
            coordY[slot] = Coordinate(random);
            coordZ[slot] = Coordinate(random);
        }
    }
    // A model of 256 polygons or more holds every colour byte, in random places.
    if (count >= 256) {
        for (int i = 0; i < count; ++i) colour[i] = static_cast<uint8_t>(i);
        std::shuffle(colour, colour + count, random);
    }
    if (count > 0 && random() % 4 == 0) coordX[4 * (random() % count)] = std::numeric_limits<float>::quiet_NaN();
    polygonCount = static_cast<int16_t>(count);
}

int SessionSize(int session) {
    // Big models near the limit come often: Enter, Space and "t" meet it there.
    static const int SIZES[] = {0, 1, 3, 12, 40, 998, 999, 1000};
    if (session % 10 == 9) return 100 + session * 7 % 800;
    return SIZES[session % 8];
}

class HistoryProperty : public EditorTest {};

// How often the sessions undid the steps that matter most on big models.
struct Coverage {
    int splitsOfBigModels = 0;     // "t" with 998 or more polygons before it
    int warpsOfBigModels = 0;      // "h" on 998 or more polygons
    int contrastOfAllColours = 0;  // "C" or "c" on a model holding every colour byte
};

bool HoldsEveryColour() {
    bool seen[256] = {};
    for (int i = 0; i < polygonCount; ++i) seen[colour[i]] = true;
    for (bool s : seen)
        if (!s) return false;
    return true;
}

TEST_F(HistoryProperty, UndoGivesEveryEarlierModelBackAndRedoEveryLaterOne) {
    int weights = 0;
    for (const KeyChoice& k : KEYS) weights += k.weight;
    constexpr int SESSIONS = 300;
    Coverage coverage;
    for (int session = 0; session < SESSIONS; ++session) {
        std::mt19937 random(1234 + session);
        Reset();
        RandomModel(random, SessionSize(session));
        editor.cursorPos = Vec3f{Coordinate(random), Coordinate(random), Coordinate(random)};
        editor.cursorStep = static_cast<int16_t>(1 + random() % 5);
        editor.cursorColour = static_cast<int16_t>(1 + random() % 62);
        ResetHistory();

        // The model after each change; states[at] is the model now.
        std::vector<Saved> states{Now()};
        // What made each state: the key, and whether it counts for the coverage.
        std::vector<int> madeBy{0};
        auto undone = [&](size_t step) {
            if (madeBy[step] == 1) ++coverage.splitsOfBigModels;
            if (madeBy[step] == 2) ++coverage.warpsOfBigModels;
            if (madeBy[step] == 3) ++coverage.contrastOfAllColours;
        };
        size_t at = 0;
        bool moveOpen = false;
        std::string trace;  // the keys so far, to tell where a session went wrong
        const int keys = 40 + static_cast<int>(random() % 60);
        for (int n = 0; n < keys; ++n) {
            int pick = static_cast<int>(random() % weights);
            const KeyChoice* key = KEYS;
            while (pick >= key->weight) pick -= (key++)->weight;
            trace += (key->extended ? " e" : " ") + std::to_string(key->code);
            SCOPED_TRACE("session " + std::to_string(session) + ", keys" + trace);

            if (key->kind == Kind::CAPS) {
                HostSetStatusByte(KeyboardStatusByte ^ KB_CAPS_LOCK);
                continue;
            }
            if (key->kind == Kind::UNDO || key->kind == Kind::REDO || key->kind == Kind::SHIFT_REDO) {
                if (key->kind == Kind::UNDO) Undo();
                else if (key->kind == Kind::REDO) Redo();
                else ShiftRedo();
                moveOpen = false;
                const size_t was = at;
                if (key->kind == Kind::UNDO && at > 0) undone(at--);
                if (key->kind != Kind::UNDO && at + 1 < states.size()) ++at;
                ASSERT_TRUE(Now() == states[at]) << "step " << at << " of " << states.size() - 1;
                ASSERT_EQ(UndoSteps(), at);
                ASSERT_EQ(RedoSteps(), states.size() - 1 - at);
                // With no step to take the keys leave the selection alone.
                if (at != was) ExpectSelectionConsistent("after an undo or redo");
                continue;
            }
            int kind = 0;
            if (!key->extended && polygonCount >= 998 && key->code == 116) kind = 1;
            if (!key->extended && polygonCount >= 998 && key->code == 104) kind = 2;
            if (!key->extended && (key->code == 67 || key->code == 99) && HoldsEveryColour()) kind = 3;
            if (key->extended) Ext(key->code);
            else Key(key->code);
            const Saved after = Now();
            const bool move = key->kind == Kind::MOVE;
            if (after == states[at]) {
                moveOpen = moveOpen && move;
            } else if (move && moveOpen) {
                // The move joins the step of the moves before it; one that comes
                // back to where they began leaves no step.
                if (after == states[at - 1]) {
                    states.pop_back();
                    madeBy.pop_back();
                    --at;
                    moveOpen = false;
                } else {
                    states[at] = after;
                }
            } else {
                states.resize(at + 1);
                madeBy.resize(at + 1);
                states.push_back(after);
                madeBy.push_back(kind);
                ++at;
                moveOpen = move;
            }
            ASSERT_EQ(UndoSteps(), at);
            ASSERT_EQ(RedoSteps(), states.size() - 1 - at);
        }

        SCOPED_TRACE("session " + std::to_string(session) + ", keys" + trace);
        // Undo to the start, then redo to the last state.
        while (at > 0) {
            Undo();
            undone(at--);
            ASSERT_TRUE(Now() == states[at]) << "undo to step " << at;
            ExpectSelectionConsistent("after an undo");
        }
        Undo();
        ASSERT_TRUE(Now() == states[0]) << "an undo with nothing to undo";
        while (at + 1 < states.size()) {
            ++at;
            if (at % 2) Redo();
            else ShiftRedo();
            ASSERT_TRUE(Now() == states[at]) << "redo to step " << at;
        }
        HostSetStatusByte(0);
    }
    // The sessions reach what they are meant to test.
    EXPECT_GE(coverage.splitsOfBigModels, 20);
    EXPECT_GE(coverage.warpsOfBigModels, 20);
    EXPECT_GE(coverage.contrastOfAllColours, 20);
    std::printf("undone on big models: %d splits, %d warps; %d contrast steps on every colour\n",
                coverage.splitsOfBigModels, coverage.warpsOfBigModels, coverage.contrastOfAllColours);
}

}  // namespace
