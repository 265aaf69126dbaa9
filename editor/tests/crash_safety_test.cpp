// build/facetine killed with SIGKILL at random moments while it saves the model
// again and again: "FACETINE.ZMD" must always be either the file as it was before
// or the complete new one, and a later save in the same folder, with whatever the
// killed saves left behind, must go through.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>

#include "testsupport/child_process.h"
#include "testsupport/file_tree.h"

namespace {

namespace fs = std::filesystem;

const std::string FACETINE = QUORIN_BINARY_DIR "/facetine";

// A model file that announces 1200 polygons and holds them all. The editor loads
// the first 1000, each block from the offset the count 1200 puts it at, and saves
// 1000: so the saved file differs from this one from its first byte on.
std::string OversizedModelFile() {
    constexpr int n = 1200;
    std::string bytes = {char(n & 0xff), char(n >> 8)};
    for (int i = 0; i < n; ++i) bytes += char(3 + i % 2);
    for (int i = 0; i < 12 * n; ++i) {
        const float value = float(i % 977) * 0.5f - 200.0f;
        bytes.append(reinterpret_cast<const char*>(&value), 4);
    }
    for (int i = 0; i < n; ++i) bytes += char(i % 251);
    return bytes;
}

std::string RepeatedSaves(int saves) {
    std::string script = "flags 2\n";  // left Shift held: Enter saves
    for (int i = 0; i < saves; ++i) script += "key 13\nframe\n";
    return script;
}

childproc::Options Headless(const fs::path& folder, const std::string& script) {
    childproc::Options options;
    options.argv = {FACETINE, "--headless", "--script", "-"};
    options.folder = folder;
    options.input = script;
    return options;
}

TEST(SaveCrashSafety, KilledWhileSavingLeavesTheOldOrTheNewFile) {
    const std::string before = OversizedModelFile();
    const std::string script = RepeatedSaves(150);

    // The uninterrupted run: what the new file is, and how long the saves take.
    filetree::ScratchFolder reference("facetine-crash");
    filetree::WriteFile(reference.root / "FACETINE.ZMD", before);
    const auto start = std::chrono::steady_clock::now();
    const childproc::Result whole = childproc::Run(Headless(reference.root, script));
    const auto duration = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::string after = filetree::ReadFile(reference.root / "FACETINE.ZMD");
    ASSERT_EQ(after.size(), 50002u);
    ASSERT_NE(after, before);

    // Kills at random moments over the run; every trial in the same folder, so the
    // leftovers of all earlier kills are there for the later ones.
    filetree::ScratchFolder box("facetine-crash");
    std::mt19937 random(20261220);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
    std::uniform_int_distribution<long> moment(0, span + span / 10);
    int killedWithNewFile = 0;
    for (int trial = 0; trial < 40; ++trial) {
        filetree::WriteFile(box.root / "FACETINE.ZMD", before);
        childproc::Started started = childproc::Start(Headless(box.root, script));
        const long delay = moment(random);
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        childproc::Kill(started);
        const childproc::Result run = childproc::Finish(started);
        const std::string now = filetree::ReadFile(box.root / "FACETINE.ZMD");
        EXPECT_TRUE(now == before || now == after)
            << "trial " << trial << ", killed after " << delay << " us: FACETINE.ZMD holds " << now.size() << " bytes";
        if (run.signal == SIGKILL && now == after) ++killedWithNewFile;
    }
    // Enough kills must have struck while the saves were going on for this test to
    // say anything.
    EXPECT_GE(killedWithNewFile, 10);

    // Whatever the killed saves left, the next save goes through and says nothing.
    filetree::WriteFile(box.root / "FACETINE.ZMD", before);
    const childproc::Result last = childproc::Run(Headless(box.root, RepeatedSaves(1)));
    EXPECT_EQ(last.status, 0);
    EXPECT_EQ(last.err, "");
    EXPECT_EQ(filetree::ReadFile(box.root / "FACETINE.ZMD"), after);
}

// A hundred interrupted saves may each have left a temporary file beside the
// model; none of them may keep the next save from going through.
TEST(SaveCrashSafety, LeftoversOfManyInterruptedSavesDoNotBlockASave) {
    filetree::ScratchFolder box("facetine-crash");
    const std::string before = OversizedModelFile();
    filetree::WriteFile(box.root / "FACETINE.ZMD", before);
    filetree::WriteFile(box.root / "FACETINE.ZMD.tmp", "partial");
    for (int i = 1; i < 150; ++i) filetree::WriteFile(box.root / ("FACETINE.ZMD.tmp" + std::to_string(i)), "partial");
    const childproc::Result run = childproc::Run(Headless(box.root, RepeatedSaves(1)));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::string saved = filetree::ReadFile(box.root / "FACETINE.ZMD");
    EXPECT_EQ(saved.size(), 50002u);
    EXPECT_EQ(saved.substr(0, 2), std::string("\xe8\x03", 2));
}

}  // namespace
