// Keys for the history tests, pressed the way the frame loop reads them, and what
// a step has to bring back.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "display/input.h"
#include "display/platform.h"
#include "model/corners.h"
#include "editor/core/dispatch_key.h"
#include "editor/core/history.h"
#include "editor/core/model_file.h"
#include "editor/core/tests/command_fixture.h"

namespace history_support {

// Everything a step restores: the whole storage, the count and the pending corners.
struct Saved {
    facetine::ModelSnapshot storage;
    int16_t pending;
    std::vector<uint8_t> file;  // the bytes a save would write
    bool operator==(const Saved& o) const { return storage == o.storage && pending == o.pending && file == o.file; }
};

inline Saved Now() { return Saved{facetine::ModelSnapshot::Take(), editor.pendingCount, model::EncodeModel()}; }

inline void Key(int code) {
    ASSERT_TRUE(HostPushKey(static_cast<uint8_t>(code)));
    DispatchKey();
}

inline void Ext(int scanCode) {
    ASSERT_TRUE(HostPushExtendedKey(static_cast<uint8_t>(scanCode)));
    DispatchKey();
}

inline void Undo() { Key(26); }
inline void Redo() { Key(25); }
inline void ShiftRedo() {
    const uint8_t flags = display::KeyboardStatusByte;
    HostSetStatusByte(static_cast<uint8_t>(flags | display::KB_LEFT_SHIFT));
    Key(26);
    HostSetStatusByte(flags);
}

constexpr int RIGHT = 77, LEFT = 75, UP = 72, DOWN = 80, PAGE_UP = 73, PAGE_DOWN = 81;

// Nothing selected that is not there, and a selected corner only on the cursor.
inline void ExpectSelectionConsistent(const char* when) {
    EXPECT_LT(editor.selectedPolygon, polygonCount) << when;
    EXPECT_GE(editor.selectedPolygon, -1) << when;
    if (editor.selectedVertexPolygon < 0) {
        EXPECT_EQ(editor.selectedVertexIndex, -1) << when;
        return;
    }
    EXPECT_LT(editor.selectedVertexPolygon, polygonCount) << when;
    const int slot = model::SlotOf(editor.selectedVertexPolygon, editor.selectedVertexIndex);
    EXPECT_TRUE(facetine::SameBits(model::CornerAt(slot), editor.cursorPos))
        << when << ": the selected corner is off the cursor";
}

}  // namespace history_support
