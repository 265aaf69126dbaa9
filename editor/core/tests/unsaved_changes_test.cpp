// Whether the model has unsaved changes, and what the latest save did: the bytes a
// save would write against those of the last load or save, in the editor itself.
#include <gtest/gtest.h>

#include <filesystem>

#include "display/platform.h"
#include "editor/core/frame_loop.h"
#include "editor/core/history.h"
#include "model/model.h"
#include "editor/core/model_file.h"
#include "editor/core/tests/editor_fixture.h"

using facetine::EditorFixture;
using facetine::LatestSave;
using facetine::MODEL_FILE_NAME;
using facetine::RunFrame;
using facetine::SetModelPath;
using model::ModelUnsaved;

namespace {

using UnsavedChanges = EditorFixture;

void Press(const std::vector<uint8_t>& codes, uint8_t flags = 0) {
    HostSetStatusByte(flags);
    for (uint8_t code : codes) {
        HostPushKey(code);
        RunFrame();
    }
    HostSetStatusByte(0);
}

const std::vector<uint8_t> TRIANGLE = {32, 32, 32, 13};  // three corners at the cursor, Enter

TEST_F(UnsavedChanges, FollowTheBytesASaveWouldWrite) {
    std::vector<uint8_t> model = {1, 0, 3};
    model.resize(2 + 50, 0);
    Start(&model);
    EXPECT_FALSE(ModelUnsaved()) << "as loaded";

    Press({32});
    EXPECT_FALSE(ModelUnsaved()) << "a pending corner is not in the file";
    Press({32, 32, 13});
    EXPECT_TRUE(ModelUnsaved());
    Press({8});
    EXPECT_FALSE(ModelUnsaved()) << "the new polygon taken back: the model is as loaded again";

    Press({122});  // the background: view state
    EXPECT_FALSE(ModelUnsaved());
    Press(TRIANGLE);
    EXPECT_TRUE(ModelUnsaved());
    EXPECT_EQ(LatestSave().count, 0u);
    Press({13}, 2);  // Shift+Enter
    EXPECT_FALSE(ModelUnsaved());
    EXPECT_EQ(LatestSave().count, 1u);
    EXPECT_TRUE(LatestSave().saved);
    Press({8});
    EXPECT_TRUE(ModelUnsaved()) << "against the model as saved, not as loaded";
}

TEST_F(UnsavedChanges, AFailedSaveLeavesThemUnsavedAndSaysWhy) {
    SetModelPath("no such folder/ship.zmd");
    Start();
    EXPECT_FALSE(ModelUnsaved()) << "a missing file is an empty model, unchanged";
    Press(TRIANGLE);
    testing::internal::CaptureStderr();
    Press({13}, 2);
    const std::string said = testing::internal::GetCapturedStderr();
    SetModelPath(MODEL_FILE_NAME);
    EXPECT_TRUE(ModelUnsaved());
    EXPECT_EQ(LatestSave().count, 1u);
    EXPECT_FALSE(LatestSave().saved);
    EXPECT_FALSE(LatestSave().reason.empty());
    EXPECT_EQ(said, "no such folder/ship.zmd NOT SAVED: " + LatestSave().reason + "\n");

    // A new start-up forgets the last session's save.
    Start();
    EXPECT_EQ(LatestSave().count, 0u);
    EXPECT_FALSE(ModelUnsaved());
}

}  // namespace
