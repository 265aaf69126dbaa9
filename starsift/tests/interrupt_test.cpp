// build/starsift stopped by SIGINT or SIGTERM in the middle of its search: it ends
// by that signal, its console holds whole lines of the full run's in order, both
// result files hold whole slots and lines in step, each a placeholder or the
// star's final result, and a later run completes them to the files of a run that
// was never stopped.
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "starsift/tests/scan_fixture.h"
#include "testsupport/child_process.h"
#include "tools/starmap_synth.h"

using starsift::BoxOrigin;
using starsift::StarIdentifier;
using starsift::StarPosition;

namespace {

using namespace scan_fixture;
using Args = std::vector<std::string>;

// A box of 10^8 sectors: a fraction of a second on one thread, stars placed in
// it throughout the search.
const Args ARGS = {"120000000", "80000000", "50000000", "1000", "100", "1000"};
const ScanBox BOX{120000000, -80000000, 50000000, 1000, 100, 1000};

childproc::Options Program(const Args& args, const std::filesystem::path& folder) {
    childproc::Options options;
    options.argv = {STARSIFT_PROGRAM, "--data-dir", folder.string()};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.folder = folder;
    options.input = "k";
    options.environment = {{"QUORIN_DATA_DIR", std::nullopt}};
    return options;
}

int64_t SizeOf(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return error ? -1 : int64_t(size);
}

TEST(Interrupt, StoppedMidSearchKeepsWholeSlotsInStepAndALaterRunCompletes) {
    // First a star of the box's first X slab, found at once, so a stopped run has
    // a line to show; then stars inside and outside the box.
    const SynthMap map = MakeSyntheticStarMap({BOX, 20, 20, 4, 7});
    StarPosition early;
    ASSERT_TRUE(PlaceStar(BoxOrigin(BOX.x_origin, BOX.x_range), BoxOrigin(BOX.y_origin, BOX.y_range) + 500000,
                          BoxOrigin(BOX.z_origin, BOX.z_range) + 700000, early));
    std::vector<Bytes> records = {Record(StarIdentifier(early.px, early.py, early.pz), "Early")};
    std::vector<std::string> names = {"Early"};
    for (const SynthStar& star : map.stars) {
        records.push_back(Record(star.star_id, star.name));
        names.push_back(star.name);
    }
    const Bytes map_bytes = StarMap(records);
    const size_t n = names.size();

    // The run never stopped, in process, for reference.
    TempDir reference;
    WriteFile(reference / "STARMAP.BIN", map_bytes);
    const RunOutput whole = RunIn(reference, ARGS);
    ASSERT_EQ(whole.status, 0);
    const Bytes final_mapped = ReadFile(reference / "STARMAP2.BIN"), final_text = ReadFile(reference / "STARMAP.TXT");

    struct Case {
        int signal;
        int after_ms;  // after Early's slot holds its final result
    };
    for (const Case c : {Case{SIGINT, 20}, Case{SIGTERM, 60}}) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + " after " + std::to_string(c.after_ms) + " ms");
        TempDir work;
        WriteFile(work / "STARMAP.BIN", map_bytes);
        childproc::Started run = childproc::Start(Program(With({"--threads", "1"}, ARGS), work.path()));
        ASSERT_GT(run.pid, 0);
        // The stop comes once Early is found and written (however slow the machine),
        // while the rest of the box is still being searched.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < give_up) {
            const Bytes slots = ReadFile(work / "STARMAP2.BIN");
            if (SizeOf(work / "STARMAP.TXT") >= int64_t(62 * n) && slots.size() >= 44 &&
                slots.substr(0, 44) == final_mapped.substr(0, 44))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(c.after_ms));
        childproc::Kill(run, c.signal);
        const childproc::Result r = childproc::Finish(run);
        EXPECT_EQ(r.signal, c.signal) << "status " << r.status;
        EXPECT_EQ(r.err, "");
        // The lines settled before the stop are out, though standard output is a pipe.
        EXPECT_EQ(r.out.substr(0, Opening().size() + 17), Opening() + "Early (IN RANGE)\n");
        EXPECT_EQ(whole.out.compare(0, r.out.size(), r.out), 0) << r.out;
        EXPECT_TRUE(r.out.size() == Opening().size() || r.out.back() == '\n') << "a line cut short";
        EXPECT_EQ(r.out.find(" IGNORED\n"), std::string::npos) << "no counts";

        const Bytes mapped = ReadFile(work / "STARMAP2.BIN"), text = ReadFile(work / "STARMAP.TXT");
        ASSERT_EQ(mapped.size(), 44 * n);
        ASSERT_EQ(text.size(), 62 * n);
        for (size_t k = 0; k < n; ++k) {
            const bool final_slot = mapped.substr(44 * k, 44) == final_mapped.substr(44 * k, 44);
            EXPECT_TRUE(final_slot || mapped.substr(44 * k, 44) == ZeroSlot()) << k;
            EXPECT_EQ(text.substr(62 * k, 62), final_slot ? final_text.substr(62 * k, 62) : Line(names[k])) << k;
        }

        const childproc::Result later = childproc::Run(Program(ARGS, work.path()));
        EXPECT_EQ(later.status, 0);
        EXPECT_EQ(ReadFile(work / "STARMAP2.BIN"), final_mapped);
        EXPECT_EQ(ReadFile(work / "STARMAP.TXT"), final_text);
    }
}

}  // namespace
