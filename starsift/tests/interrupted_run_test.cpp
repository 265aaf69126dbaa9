// A run that stops between two writes, as when it is killed or its disk fills up,
// and the run after it: whatever write the first run stopped before, the second
// must leave both result files exactly as one uninterrupted run would have.
#include <gtest/gtest.h>

#include "starsift/tests/scan_fixture.h"

using starsift::HostFileServices;

namespace {

using namespace scan_fixture;

// The host's files, where every write after the first `writes_left` fails and
// writes nothing; counts the writes asked for.
class CutOffFiles : public HostFileServices {
public:
    int writes_left = -1;  // -1: no cut-off
    int writes = 0;

    int64_t WriteAt(Handle file, int64_t offset, const void* buffer, size_t size) override {
        ++writes;
        if (writes_left == 0) return -1;
        if (writes_left > 0) --writes_left;
        return HostFileServices::WriteAt(file, offset, buffer, size);
    }
};

class InterruptedRunTest : public DataFolderTest {};

TEST_F(InterruptedRunTest, TheNextRunCompletesTheFilesWhereverTheRunStopped) {
    const Bytes map = StarMap({ABC_RECORD, NOWHERE_RECORD, DENEB_RECORD});
    struct Case {
        const char* label;
        Bytes mapped, text;  // the result files before the run; absent when both empty
    };
    const Case cases[] = {
        {"no result files yet", "", ""},
        // An earlier run with another box left placeholders: ABC and Deneb Far
        // are found now and their slots and lines replaced in place.
        {"placeholders of an earlier run", ZeroSlot() + ZeroSlot() + ZeroSlot(),
         Line("ABC") + Line("Nowhere") + Line("Deneb Far")},
        // Fewer lines than slots, and a partial last slot.
        {"results out of step", ZeroSlot() + ABC_SLOT.substr(0, 20), Line("ABC")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto reset = [&] {
            SetMap(map);
            RemoveResults();
            if (!c.mapped.empty() || !c.text.empty()) SetResults(c.mapped, c.text);
        };
        reset();
        CutOffFiles counting;
        ASSERT_EQ(RunIn(dir_, BOX_A, &counting).status, 0);
        const Bytes mapped = Mapped(), text = Text();
        ASSERT_GT(counting.writes, 1);

        for (int n = 0; n < counting.writes; ++n) {
            SCOPED_TRACE("stopped after " + std::to_string(n) + " writes");
            reset();
            CutOffFiles cut;
            cut.writes_left = n;
            const RunOutput stopped = RunIn(dir_, BOX_A, &cut);
            EXPECT_EQ(stopped.status, 1);
            EXPECT_TRUE(stopped.out.ends_with("CANNOT WRITE STARMAP2.BIN\n") ||
                        stopped.out.ends_with("CANNOT WRITE STARMAP.TXT\n"))
                << stopped.out;
            EXPECT_EQ(RunIn(dir_, BOX_A).status, 0);
            EXPECT_EQ(Mapped(), mapped);
            EXPECT_EQ(Text(), text);
        }
    }
}

}  // namespace
