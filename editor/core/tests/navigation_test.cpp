// The cursor keys, the cursor step, the camera origin keys and "x".
#include "editor/core/navigation.h"
#include "editor/core/tests/command_fixture.h"

using facetine::CameraOriginAway;
using facetine::CameraOriginToward;
using facetine::CursorAway;
using facetine::CursorDown;
using facetine::CursorLeft;
using facetine::CursorRight;
using facetine::CursorToward;
using facetine::CursorUp;
using facetine::DecreaseCursorStep;
using facetine::EditorTest;
using facetine::IncreaseCursorStep;
using facetine::SameBits;
using facetine::SetCameraOriginToCursor;
using facetine::ToggleCursorColourMode;
using view3d::Vec3f;

namespace {

// Calls the key handlers for the cursor, its step and the camera origin as plain functions and
// checks what they leave in the global editor state. Where a key should change a single field, the
// test copies the state, changes that field in the copy and compares the whole, so a side effect
// on another field fails too. Other tests let state carry over from call to call, because the
// sequence is what they check.
class NavigationTest : public EditorTest {};

// World +Y points down, so Down adds the step to y: -1.5 + 3 = 1.5. Page Up adds it to z.
TEST_F(NavigationTest, CursorKeysMoveAlongTheWorldAxesByTheStepKeepingFractions) {
    struct Case {
        const char* key;
        void (*run)();
        Vec3f after;
    };
    // From (0.25, -1.5, 7) with a step of 3.
    const Case cases[] = {
        {"Right", CursorRight, {3.25f, -1.5f, 7}},   {"Left", CursorLeft, {-2.75f, -1.5f, 7}},
        {"Down", CursorDown, {0.25f, 1.5f, 7}},      {"Up", CursorUp, {0.25f, -4.5f, 7}},
        {"Page Up", CursorAway, {0.25f, -1.5f, 10}}, {"Page Down", CursorToward, {0.25f, -1.5f, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Reset();
        editor.cursorStep = 3;
        editor.cursorPos = Vec3f{0.25f, -1.5f, 7};
        camera.yaw = 135.0f;  // the camera's angles play no part
        EditorState expected = editor;
        expected.cursorPos = c.after;

        c.run();

        EXPECT_TRUE(editor == expected) << editor.cursorPos;
    }
}

TEST_F(NavigationTest, CursorStepStaysWithinOneToFive) {
    struct Case {
        void (*run)();
        int16_t before, after;
    };
    const Case cases[] = {
        {IncreaseCursorStep, 1, 2}, {IncreaseCursorStep, 4, 5}, {IncreaseCursorStep, 5, 5},
        {DecreaseCursorStep, 5, 4}, {DecreaseCursorStep, 2, 1}, {DecreaseCursorStep, 1, 1},
    };
    // No Reset() here: each case sets the step it starts from, and the cursor has to remain at the
    // origin for the check after the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " -> " << c.after);
        editor.cursorStep = c.before;
        c.run();
        EXPECT_EQ(editor.cursorStep, c.after);
    }
    // A changed step is what the next cursor key moves by.
    editor.cursorStep = 1;
    IncreaseCursorStep();
    // The step has just gone from 1 to 2, so one key press takes the cursor from x = 0 to x = 2.
    CursorRight();
    EXPECT_TRUE(SameBits(editor.cursorPos, Vec3f{2, 0, 0}));
}

// The Ctrl keys move the origin along z by the cursor step, 3 + 2 = 5 and 3 - 2 = 1, while the
// cursor stays where it is.
TEST_F(NavigationTest, CameraOriginKeys) {
    struct Case {
        const char* key;
        void (*run)();
        Vec3f origin;
    };
    // Origin at (1, 2, 3), cursor at (-4.5, 6, 8), step 2.
    const Case cases[] = {
        {"o", SetCameraOriginToCursor, {-4.5f, 6, 8}},
        {"Ctrl+Page Up", CameraOriginAway, {1, 2, 5}},
        {"Ctrl+Page Down", CameraOriginToward, {1, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Reset();
        editor.cameraOrigin = Vec3f{1, 2, 3};
        editor.cursorPos = Vec3f{-4.5f, 6, 8};
        editor.cursorStep = 2;
        EditorState expected = editor;
        expected.cameraOrigin = c.origin;

        c.run();

        EXPECT_TRUE(editor == expected) << editor.cameraOrigin;
    }
}

TEST_F(NavigationTest, TheCameraOrbitsTheOriginSetByO) {
    editor.cursorPos = Vec3f{40, -25, 60};
    SetCameraOriginToCursor();
    // Moving the cursor away shows that the origin is a copy taken when "o" was pressed and does
    // not follow the cursor.
    editor.cursorPos = Vec3f{0, 0, 0};
    struct Angles {
        float yaw, pitch;
    };
    for (const Angles a : {Angles{0, 0}, Angles{90, 0}, Angles{-30, 45}, Angles{200, -80}}) {
        SCOPED_TRACE(testing::Message() << "yaw " << a.yaw << " pitch " << a.pitch);
        camera.yaw = a.yaw;
        camera.pitch = a.pitch;
        UpdateCameraTrig();
        PlaceEye();
        // The orbit centre must fall on the middle of the 320 by 200 frame at each angle. A point
        // that cannot be projected ends the test here, before its screen position is read.
        ASSERT_TRUE(ProjectPoint(40, -25, 60));
        EXPECT_EQ(projectedX, 160);
        EXPECT_EQ(projectedY, 100);
    }
}

// Three presses show that the mode returns to 0 instead of counting on.
TEST_F(NavigationTest, XTogglesTheCursorColourMode) {
    const int16_t expected[] = {1, 0, 1};
    for (int16_t mode : expected) {
        ToggleCursorColourMode();
        EXPECT_EQ(editor.cursorColourMode, mode);
    }
}

}  // namespace
