// The README's picture of the editor is what the editor shows now: the committed
// script, run headless on a copy of the sample model, dumps the same pixels as
// docs/facetine.png. When the drawing changes on purpose, scripts/screenshot
// remakes the picture (QUORIN_UPDATE_GOLDEN=1 does the same here).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "testsupport/child_process.h"
#include "testsupport/rgb_png.h"

namespace {

namespace fs = std::filesystem;

TEST(ReadmeScreenshot, IsWhatTheEditorShowsForItsScript) {
    const fs::path source(QUORIN_SOURCE_DIR);
    const fs::path picture = source / "docs" / "facetine.png";
    const fs::path folder = fs::path(QUORIN_BINARY_DIR) / "tests" / "readme-screenshot";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
    fs::copy_file(source / "samples" / "VOIDSKIFF.ZMD", folder / "FACETINE.ZMD");

    childproc::Options options;
    options.argv = {QUORIN_BINARY_DIR "/facetine", "--headless", "--script",
                    (source / "docs" / "facetine-screenshot.txt").string()};
    options.folder = folder;
    const childproc::Result run = childproc::Run(options, std::chrono::seconds(60));
    ASSERT_EQ(run.status, 0) << run.err;

    rgb_png::Picture now, committed;
    ASSERT_TRUE(rgb_png::Read((folder / "facetine.png").string(), now));
    EXPECT_EQ(now.width, 320u);
    EXPECT_EQ(now.height, 200u);
    const char* update = std::getenv("QUORIN_UPDATE_GOLDEN");
    if ((update && std::string(update) == "1") || !fs::exists(picture)) {
        const bool missing = !fs::exists(picture);
        fs::copy_file(folder / "facetine.png", picture, fs::copy_options::overwrite_existing);
        if (missing) ADD_FAILURE() << picture << " was missing and has been written; look at it and rerun";
        return;
    }
    ASSERT_TRUE(rgb_png::Read(picture.string(), committed));
    EXPECT_TRUE(now == committed) << rgb_png::DifferingPixels(now, committed)
                                  << " pixels differ from docs/facetine.png; if the change is meant, "
                                     "run scripts/screenshot and look at the new picture ("
                                  << (folder / "facetine.png").string() << " is the new one)";
}

}  // namespace
