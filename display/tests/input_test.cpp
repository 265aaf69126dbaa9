#include "display/input.h"

#include <gtest/gtest.h>

#include <vector>

#include "display/platform.h"

using display::EndKeyCommand;
using display::KB_CAPS_LOCK;
using display::KB_CTRL;
using display::KB_LEFT_SHIFT;
using display::KB_RIGHT_SHIFT;
using display::KEY_BUFFER_SIZE;
using display::KeyStatus;
using display::KeyStatusForCommand;
using display::ReadTimerTicks;
using display::ResetPlatform;
using display::TypedWith;

namespace {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPlatform();
        // ResetPlatform does not touch these globals of the editor's side, and a latched
        // MouseButtons would carry over into the next test.
        MouseDeltaX = MouseDeltaY = MouseButtons = 0;
    }
    // Everything the keyboard delivers, read the way the editor reads it.
    static std::vector<int16_t> DrainKeys() {
        std::vector<int16_t> codes;
        while (KeyWaiting()) codes.push_back(ReadKey());
        return codes;
    }
};

TEST_F(InputTest, NoKeyMeansNothingWaiting) {
    EXPECT_EQ(KeyWaiting(), 0);
    EXPECT_EQ(KeyWaiting(), 0);
}

TEST_F(InputTest, ExtendedKeysReadAsZeroThenTheScanCode) {
    HostPushExtendedKey(0x48);
    HostPushKey(76);
    HostPushKey(108);
    HostPushExtendedKey(113);
    EXPECT_EQ(KeyWaiting(), 1);
    // Four keys give six codes, as each extended key reads as two.
    EXPECT_EQ(DrainKeys(), (std::vector<int16_t>{0, 0x48, 76, 108, 0, 113}));
}

TEST_F(InputTest, KeyWaitingDoesNotConsume) {
    HostPushKey(122);
    EXPECT_EQ(KeyWaiting(), 1);
    EXPECT_EQ(KeyWaiting(), 1);
    EXPECT_EQ(ReadKey(), 122);
    EXPECT_EQ(KeyWaiting(), 0);
}

// The buffer holds 15 keys; an extended key takes one place; keys beyond are
// dropped until a key has been read.
TEST_F(InputTest, BufferHoldsFifteenKeys) {
    for (int i = 0; i < 14; ++i) EXPECT_TRUE(HostPushKey(static_cast<uint8_t>('a' + i)));
    EXPECT_TRUE(HostPushExtendedKey(59));
    EXPECT_FALSE(HostPushKey('x'));
    EXPECT_FALSE(HostPushExtendedKey(72));
    EXPECT_EQ(HostKeysBuffered(), 15);
    // Taking 'a' out frees one place, which 'y' fills at the end of the queue; the two refused
    // keys must not turn up in the drained list.
    EXPECT_EQ(ReadKey(), 'a');
    EXPECT_TRUE(HostPushKey('y'));
    std::vector<int16_t> expected;
    for (int i = 1; i < 14; ++i) expected.push_back(static_cast<int16_t>('a' + i));
    expected.insert(expected.end(), {0, 59, 'y'});
    EXPECT_EQ(DrainKeys(), expected);
}

TEST_F(InputTest, ZeroIsNoCharacterCode) {
    EXPECT_FALSE(HostPushKey(0));
    EXPECT_EQ(KeyWaiting(), 0);
}

TEST_F(InputTest, KeyboardFlagsReadTheStatusByte) {
    HostSetStatusByte(0x42);
    // KeyboardFlags points at the byte itself, so a change shows without a poll. 0x42 is Caps Lock
    // (0x40) with left Shift (0x02).
    EXPECT_EQ(*KeyboardFlags, 0x42);
    HostSetStatusByte(0x01);
    EXPECT_EQ(*KeyboardFlags & (KB_LEFT_SHIFT | KB_RIGHT_SHIFT), 0x01);
}

struct PollCase {
    const char* name;
    int32_t dx, dy;
    int16_t buttons;
    int16_t buttonsBefore;  // MouseButtons before the poll
    int16_t expectX, expectY, expectButtons;
};

TEST_F(InputTest, PollMouseReadsMotionAndLatchesButtons) {
    const PollCase cases[] = {
        {"left button, 5 right", 5, 0, 1, 0, 5, 0, 1},
        {"both buttons", -3, 7, 3, 0, -3, 7, 3},
        {"no button keeps the old value", 2, 2, 0, 4, 2, 2, 4},
        {"no button after clearing", 0, 0, 0, 0, 0, 0, 0},
        {"motion saturates at the counter's range", 40000, -40000, 2, 0, 32767, -32768, 2},
    };
    for (const PollCase& c : cases) {
        // A poll clears the motion but not the platform's button state, so each case starts from a
        // reset.
        ResetPlatform();
        HostAddMouseMotion(c.dx, c.dy);
        HostSetMouseButtons(c.buttons);
        // Has to be set before the poll, which leaves it alone when no button is down: in the
        // third case 4 stays 4.
        MouseButtons = c.buttonsBefore;
        PollMouse();
        EXPECT_EQ(MouseDeltaX, c.expectX) << c.name;
        EXPECT_EQ(MouseDeltaY, c.expectY) << c.name;
        EXPECT_EQ(MouseButtons, c.expectButtons) << c.name;
    }
}

TEST_F(InputTest, MotionAccumulatesUntilAPollClearsIt) {
    HostAddMouseMotion(3, -1);
    HostAddMouseMotion(4, -2);
    PollMouse();
    EXPECT_EQ(MouseDeltaX, 7);
    EXPECT_EQ(MouseDeltaY, -3);
    // Nothing moved since the last poll, so this one must overwrite 7 and -3 with 0; the deltas do
    // not latch as MouseButtons does.
    PollMouse();
    EXPECT_EQ(MouseDeltaX, 0);
    EXPECT_EQ(MouseDeltaY, 0);
}

TEST_F(InputTest, TimerTicksMoveOnlyWhenTheHostMovesThem) {
    EXPECT_EQ(ReadTimerTicks(), 0);
    // No clock runs behind the count: 5 + 2 gives 7, and HostSetTicks below replaces the count
    // rather than adding to it.
    HostAddTicks(5);
    HostAddTicks(2);
    EXPECT_EQ(ReadTimerTicks(), 7);
    HostSetTicks(100);
    EXPECT_EQ(ReadTimerTicks(), 100);
}

}  // namespace

namespace {

// Each key brings the status bits it was typed with: the command of each key reads
// its own, whatever the status byte is when the frame reads it, and the byte is the
// host's own again afterwards. A key that brings none reads the byte as it is.
TEST(KeyStatus, EachKeyIsReadWithTheStatusItWasTypedWith) {
    ResetPlatform();
    constexpr uint8_t SHIFT = KB_LEFT_SHIFT, CTRL = KB_CTRL, CAPS = KB_CAPS_LOCK;
    EXPECT_TRUE(HostPushKey(13, TypedWith(SHIFT)));                // Shift+Enter
    EXPECT_TRUE(HostPushKey(13, TypedWith(0)));                    // Enter
    EXPECT_TRUE(HostPushKey(26, TypedWith(CTRL | SHIFT)));         // Ctrl+Shift+Z
    EXPECT_TRUE(HostPushExtendedKey(72, TypedWith(CAPS | 0x80)));  // Up with Caps Lock (Insert is not kept)
    EXPECT_TRUE(HostPushKey('z', KeyStatus{SHIFT, SHIFT}));        // headless "Shift+" on the byte as it is
    EXPECT_TRUE(HostPushKey('z'));                                 // nothing brought
    HostSetStatusByte(0x20 | SHIFT | CTRL);                        // Num Lock, and Shift and Ctrl held now
    struct Read {
        int16_t code;
        uint8_t status;
    };
    const Read expected[] = {{13, 0x20 | SHIFT},         {13, 0x20},
                             {26, 0x20 | CTRL | SHIFT},  {0, 0x20 | CAPS},
                             {'z', 0x20 | SHIFT | CTRL}, {'z', 0x20 | SHIFT | CTRL}};
    for (const Read& read : expected) {
        ASSERT_EQ(KeyWaiting(), 1);
        EXPECT_EQ(HostStatusForNextKey(), read.status) << "key " << read.code;
        const uint8_t before = KeyStatusForCommand();
        EXPECT_EQ(ReadKey(), read.code);
        if (read.code == 0) {
            EXPECT_EQ(ReadKey(), 72);
        }
        EXPECT_EQ(*KeyboardFlags, read.status) << "key " << read.code;
        EndKeyCommand(before);
        EXPECT_EQ(*KeyboardFlags, 0x20 | SHIFT | CTRL);
    }
    EXPECT_EQ(HostStatusForNextKey(), 0x20 | SHIFT | CTRL) << "no key waits: the byte as it is";
}

// The buffer's 15 places are the same for keys that bring status bits.
TEST(KeyStatus, TheBufferStillHoldsFifteenKeys) {
    ResetPlatform();
    for (int i = 0; i < KEY_BUFFER_SIZE; ++i) EXPECT_TRUE(HostPushKey('a', TypedWith(KB_LEFT_SHIFT)));
    EXPECT_FALSE(HostPushKey('b', TypedWith(0)));
    EXPECT_FALSE(HostPushExtendedKey(72, TypedWith(KB_CTRL)));
    EXPECT_EQ(HostKeysBuffered(), 15);
}

}  // namespace
