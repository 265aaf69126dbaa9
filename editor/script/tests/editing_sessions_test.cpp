// Whole editing sessions run by the program on headless scripts: the model it
// saves and the frames it shows along the way, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "editor/script/tests/script_runner.h"

namespace {

using script_runner::ExpectMatchesGolden;
using script_runner::ReadBytes;

struct Session {
    const char* name;                 // scripts/NAME.txt; goldens NAME.zmd, NAME_FRAME.raw
    const char* startModel;           // golden model the session starts from, or none
    std::vector<const char*> frames;  // frames the script dumps
};

// GoogleTest finds this through the namespace of Session, so a failure names the session instead
// of dumping its bytes.
void PrintTo(const Session& session, std::ostream* out) { *out << session.name; }

std::string ScriptText(const std::string& name) {
    const std::filesystem::path path =
        std::filesystem::path(QUORIN_SOURCE_DIR) / "editor" / "script" / "tests" / "scripts" / (name + ".txt");
    const std::vector<uint8_t> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

class EditingSession : public ::testing::TestWithParam<Session> {};

TEST_P(EditingSession, SavesTheExpectedModelAndShowsTheExpectedFrames) {
    const Session& session = GetParam();
    const std::string script = ScriptText(session.name);
    ASSERT_FALSE(script.empty()) << "no script " << session.name;
    // Stays without a value when startModel is null, which tells RunScript that there is no model,
    // not an empty one.
    std::optional<std::vector<uint8_t>> start;
    if (session.startModel) {
        start = ReadBytes(script_runner::GoldenPath(session.startModel));
        ASSERT_FALSE(start->empty()) << "no start model " << session.startModel;
    }

    const script_runner::ScriptRun run = script_runner::RunScript(script, start);

    // A run that stopped early may have left files unwritten, so nothing is compared after a bad
    // exit; the message carries what it printed.
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput;
    EXPECT_EQ(run.errorOutput, "");
    ExpectMatchesGolden(run.File("FACETINE.ZMD"), std::string(session.name) + ".zmd");
    for (const char* frame : session.frames) {
        // Session build_shape with frame pending gives build_shape_pending.raw, which is both the
        // name the script must dump to and the golden's name.
        const std::string file = std::string(session.name) + "_" + frame + ".raw";
        ExpectMatchesGolden(run.File(file), file);
    }
}

// The later two sessions start from the stored golden build_shape.zmd, not from what the first one
// saved, so each can run alone. The lambda makes the session's name part of the test's name, so it
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Scripts, EditingSession,
    ::testing::Values(Session{"build_shape", nullptr, {"pending", "built", "orbit"}},
                      Session{"select_and_drag", "build_shape.zmd", {"welded", "dragged", "saved"}},
                      Session{"reorder_split_recolour", "build_shape.zmd", {"last", "split", "moved"}}),
    [](const ::testing::TestParamInfo<Session>& info) { return std::string(info.param.name); });

}  // namespace
