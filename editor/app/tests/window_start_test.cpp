// Starting the editor's window where there is no display: it must say so and end,
// not run on unseen with no way to reach it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "editor/script/tests/script_runner.h"
#include "testsupport/child_process.h"

namespace {

TEST(WindowStart, WithoutADisplayItSaysSoAndEnds) {
    const std::filesystem::path folder = script_runner::FreshFolder();
    ASSERT_FALSE(folder.empty());
    // No X display, no Wayland socket (an empty runtime folder), no driver asked for.
    std::filesystem::create_directory(folder / "runtime");
    childproc::Options options;
    options.argv = {QUORIN_BINARY_DIR "/facetine"};
    options.folder = folder;
    options.environment = {{"DISPLAY", std::nullopt},
                           {"WAYLAND_DISPLAY", std::nullopt},
                           {"SDL_VIDEODRIVER", std::nullopt},
                           {"XDG_RUNTIME_DIR", (folder / "runtime").string()}};
    const childproc::Result result = childproc::Run(options, std::chrono::seconds(20));
    EXPECT_FALSE(result.timedOut) << "the editor kept running without a display";
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("facetine: cannot open the window: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find("--headless --script FILE"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace
