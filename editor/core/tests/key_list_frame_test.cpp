// The frame with the key list shown (F1), compared as a whole frame: once through
// the program on a headless script, once in-process with readouts that the panel
// covers.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/platform.h"
#include "editor/core/editor_state.h"
#include "editor/core/frame_loop.h"
#include "model/model.h"
#include "editor/core/model_file.h"
#include "editor/core/tests/editor_fixture.h"
#include "editor/script/tests/script_runner.h"

using display::SCREEN_HEIGHT;
using display::SCREEN_WIDTH;
using facetine::EditorFixture;
using facetine::RunFrame;
using model::ClearModel;
using model::EncodeModel;

namespace {

using Bytes = std::vector<uint8_t>;

// The panel covers columns 13..274 and rows 14..198.
bool UnderPanel(int x, int y) { return x >= 13 && x <= 274 && y >= 14 && y <= 198; }

// The colours inside the panel.
std::set<int> PanelColours(const Bytes& screen) {
    std::set<int> colours;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            if (UnderPanel(x, y)) colours.insert(screen[y * SCREEN_WIDTH + x]);
    return colours;
}

// F1 on the empty model: the frame that reads the key already shows the panel
// (drawn after the key), with its text in 191 on black and 119 on the dark red
// block, and the cursor readout above it.
TEST(KeyListFrame, F1ShowsTheKeyListOverTheFrame) {
    const script_runner::ScriptRun run = script_runner::RunScript("ext 59\nframe\nraw keylist.raw\ndump keylist.png\n");
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput;
    script_runner::ExpectMatchesGolden(run.File("keylist.raw"), "keylist_screen.raw");
    script_runner::ExpectMatchesGolden(run.File("keylist.png"), "keylist_screen.png");

    const Bytes screen = script_runner::ReadBytes(run.File("keylist.raw"));
    ASSERT_EQ(screen.size(), 64000u);
    EXPECT_EQ(PanelColours(screen), (std::set<int>{0, 72, 119, 191, 254}));
}

using KeyListInProcess = EditorFixture;

// Three polygons share the selected corner: the polygon line and the three corner
// lines lie mostly under the panel and are hidden; the cursor line stays.
TEST_F(KeyListInProcess, PanelHidesTheReadoutsUnderIt) {
    ClearModel();
    polygonCount = 3;
    for (int i = 0; i < 3; ++i) {
        vertexCount[i] = 3;
        colour[i] = uint8_t(20 + i);
        coordX[4 * i + i] = 12.0f;
        coordY[4 * i + i] = -7.0f;
        coordZ[4 * i + i] = 3.5f;
    }
    const Bytes model = EncodeModel();
    Start(&model);
    editor.cursorPos = {-2.5f, 0.9f, 7.0f};
    editor.selectedPolygon = 1;
    editor.selectedVertexPolygon = 1;
    editor.selectedVertexIndex = 1;

    HostPushExtendedKey(59);
    RunFrame();
    ASSERT_EQ(editor.keyListShown, 1);
    const Bytes shown = Screen();
    script_runner::WriteBytes(std::filesystem::path("hidden.raw"), shown);
    script_runner::ExpectMatchesGolden("hidden.raw", "keylist_hidden_readouts.raw");
    EXPECT_EQ(PanelColours(shown), (std::set<int>{0, 72, 119, 191, 254}));

    // The same state without the panel: the readouts in colour 127 reach under it.
    HostPushExtendedKey(59);
    RunFrame();
    ASSERT_EQ(editor.keyListShown, 0);
    const Bytes bare = Screen();
    EXPECT_TRUE(PanelColours(bare).count(127));
    // Outside the panel both frames are the same, readouts included.
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            if (!UnderPanel(x, y)) {
                ASSERT_EQ(shown[y * SCREEN_WIDTH + x], bare[y * SCREEN_WIDTH + x]) << x << ", " << y;
            }
}

}  // namespace
