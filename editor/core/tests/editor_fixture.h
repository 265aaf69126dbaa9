// A fixture that runs the editor in-process in a fresh, empty folder: the platform
// and camera at their program-start state, then the editor's start-up.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/platform.h"
#include "editor/core/frame_loop.h"
#include "editor/script/tests/script_runner.h"

namespace facetine {

class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = script_runner::FreshFolder();
        ASSERT_FALSE(folder_.empty());
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }
    // Program start and editor start-up, optionally with a model file in the folder.
    void Start(const std::vector<uint8_t>* model = nullptr) {
        if (model) script_runner::WriteBytes("FACETINE.ZMD", *model);
        StartProgram();
        StartEditor();
    }
    static std::vector<uint8_t> Screen() {
        return std::vector<uint8_t>(VideoMemory, VideoMemory + display::FRAME_BYTES);
    }
    // What a frame shows: video memory is the frame buffer with the pointer pixel
    // at (x, y) written over it, and the frame was cleared to background (rows 191 to
    // 199 lie below the 3D view and the texts, so nothing else is drawn there).
    static void ExpectShown(uint8_t background, int x, int y, uint8_t pointer, const std::string& what) {
        std::vector<uint8_t> expected(FrameBuffer, FrameBuffer + display::FRAME_BYTES);
        expected[y * display::SCREEN_WIDTH + x] = pointer;
        EXPECT_EQ(Screen(), expected) << what << ": video memory is the frame plus the pointer";
        int wrong = 0;
        for (int i = 191 * display::SCREEN_WIDTH; i < display::FRAME_BYTES; ++i)
            if (FrameBuffer[i] != background) ++wrong;
        EXPECT_EQ(wrong, 0) << what << ": the frame was not cleared to " << int(background);
    }
    std::filesystem::path folder_, previous_;
};

}  // namespace facetine
