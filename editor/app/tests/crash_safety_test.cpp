// build/facetine killed with SIGKILL at random moments while it grows the model
// and saves it again and again: "FACETINE.ZMD" must always be the file as it was
// before or the complete file of one of the saves, and a later save in the same
// folder, with whatever the killed saves left behind, must go through and clear
// their temporaries away.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "testsupport/child_process.h"
#include "testsupport/file_tree.h"

namespace {

namespace fs = std::filesystem;

const std::string FACETINE = QUORIN_BINARY_DIR "/facetine";

// A model file of n polygons with bytes after its end, which the editor ignores on
// loading: so the first save already differs from this file.
std::string ModelFileWithTrailer(int n) {
    std::string bytes = {char(n & 0xff), char(n >> 8)};
    for (int i = 0; i < n; ++i) bytes += char(3 + i % 2);
    for (int i = 0; i < 12 * n; ++i) {
        const float value = float(i % 977) * 0.5f - 200.0f;
        bytes.append(reinterpret_cast<const char*>(&value), 4);
    }
    for (int i = 0; i < n; ++i) bytes += char(i % 251);
    return bytes + "TRAILING BYTES THAT NO SAVE WRITES";
}

// What loading that file says of it, all the run writes to standard error.
const std::string TRAILER_NOTE =
    "facetine: FACETINE.ZMD: long: 34 bytes after the 45002 that a count of 900 needs; the editor ignores them\n";

// A session that grows the model by one triangle and saves it, `rounds` times:
// each save writes a file of its own. Keys are read one a frame.
std::string GrowAndSave(int rounds) {
    std::string script;
    for (int i = 0; i < rounds; ++i) {
        script += "key 32\next 77\nkey 32\next 80\nkey 32\nkey 13\nframe 6\n";  // three corners, Enter
        script += "flags 2\nkey 13\nframe\nflags 0\n";                          // Shift+Enter saves
    }
    return script;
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
    constexpr int ROUNDS = 20;
    const std::string before = ModelFileWithTrailer(900);

    // What each save writes: the file after the first i rounds, for every i.
    std::set<std::string> saved;
    filetree::ScratchFolder reference("facetine-crash");
    for (int i = 1; i <= ROUNDS; ++i) {
        filetree::WriteFile(reference.root / "FACETINE.ZMD", before);
        const childproc::Result run = childproc::Run(Headless(reference.root, GrowAndSave(i)));
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(run.err, TRAILER_NOTE);
        saved.insert(filetree::ReadFile(reference.root / "FACETINE.ZMD"));
    }
    ASSERT_EQ(saved.size(), size_t(ROUNDS)) << "every save writes a file of its own";
    ASSERT_EQ(saved.count(before), 0u);
    const std::string last = filetree::ReadFile(reference.root / "FACETINE.ZMD");
    const std::string script = GrowAndSave(ROUNDS);
    filetree::WriteFile(reference.root / "FACETINE.ZMD", before);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(childproc::Run(Headless(reference.root, script)).status, 0);
    const auto duration = std::chrono::steady_clock::now() - start;

    // Kills at random moments over the run; every trial in the same folder, so the
    // leftovers of all earlier kills are there for the later ones.
    filetree::ScratchFolder box("facetine-crash");
    std::mt19937 random(20261220);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
    std::uniform_int_distribution<long> moment(0, span + span / 10);
    // Trials go on until enough kills have struck between the first and the last
    // save, so a loaded machine that stretches or squeezes the run only takes more
    // trials; the bound keeps the test finite.
    constexpr int ENOUGH = 10;
    constexpr int MAX_TRIALS = 400;
    int killedAfterASave = 0;
    for (int trial = 0; trial < MAX_TRIALS && killedAfterASave < ENOUGH; ++trial) {
        filetree::WriteFile(box.root / "FACETINE.ZMD", before);
        childproc::Started started = childproc::Start(Headless(box.root, script));
        const long delay = moment(random);
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        childproc::Kill(started);
        const childproc::Result run = childproc::Finish(started);
        const std::string now = filetree::ReadFile(box.root / "FACETINE.ZMD");
        EXPECT_TRUE(now == before || saved.count(now) == 1)
            << "trial " << trial << ", killed after " << delay << " us: FACETINE.ZMD holds " << now.size()
            << " bytes that no save wrote";
        if (run.signal == SIGKILL && now != before && now != last) ++killedAfterASave;
    }
    // Enough kills must have struck between the first and the last save for this
    // test to say anything.
    EXPECT_GE(killedAfterASave, ENOUGH);

    // Whatever the killed saves left, the next save goes through, says nothing and
    // removes the temporaries the killed saves left beside the model; only the
    // loaded file's trailer is told.
    filetree::WriteFile(box.root / "FACETINE.ZMD", before);
    const childproc::Result next = childproc::Run(Headless(box.root, GrowAndSave(ROUNDS)));
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(next.err, TRAILER_NOTE);
    EXPECT_EQ(filetree::ReadTree(box.root), (filetree::Tree{{"FACETINE.ZMD", last}}));
}

// A hundred interrupted saves may each have left a temporary file beside the
// model; none of them may keep the next save from going through.
TEST(SaveCrashSafety, LeftoversOfManyInterruptedSavesDoNotBlockASave) {
    filetree::ScratchFolder box("facetine-crash");
    const std::string before = ModelFileWithTrailer(900);
    filetree::WriteFile(box.root / "FACETINE.ZMD", before);
    filetree::WriteFile(box.root / "FACETINE.ZMD.tmp", "partial");
    for (int i = 1; i < 150; ++i) filetree::WriteFile(box.root / ("FACETINE.ZMD.tmp" + std::to_string(i)), "partial");
    const childproc::Result run = childproc::Run(Headless(box.root, RepeatedSaves(1)));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, TRAILER_NOTE);
    EXPECT_EQ(filetree::ReadFile(box.root / "FACETINE.ZMD"), before.substr(0, 2 + 50 * 900));
}

}  // namespace
