// A save never replaces a model file that someone else wrote since the editor
// loaded or last saved it (another editor, a sync tool, zmdtool import): the model
// goes to "<file>.unsaved", one line says so, and a second save replaces the file.
// Headless, on a script fed through a FIFO, so that the file changes part way
// through the run as it does while a person edits.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "editor/script/tests/script_runner.h"
#include "model/model.h"
#include "model/model_codec.h"
#include "testsupport/child_process.h"

using model::ClearModel;
using model::EncodeModel;

namespace {

namespace fs = std::filesystem;
using script_runner::ReadBytes;
using script_runner::WriteBytes;
using Bytes = std::vector<uint8_t>;

// A model of n triangles in colour c.
Bytes Triangles(int n, uint8_t c) {
    ClearModel();
    polygonCount = static_cast<int16_t>(n);
    for (int i = 0; i < n; ++i) {
        vertexCount[i] = 3;
        colour[i] = c;
        for (int k = 0; k < 3; ++k) coordX[4 * i + k] = float(10 * i + k);
    }
    return EncodeModel();
}

// The editor headless on a FIFO in folder: the test writes script lines as it goes
// and waits for the dumps it asks for.
class FifoRun {
public:
    explicit FifoRun(const fs::path& folder) : folder_(folder) {
        ::mkfifo((folder / "script.fifo").c_str(), 0600);
        childproc::Options options;
        options.argv = {QUORIN_BINARY_DIR "/facetine", "--headless", "--script", "script.fifo"};
        options.folder = folder;
        run_ = childproc::Start(options);
        fd_ = ::open((folder / "script.fifo").c_str(), O_WRONLY | O_CLOEXEC);
    }
    ~FifoRun() {
        if (fd_ >= 0) ::close(fd_);
        if (run_.pid > 0) {
            childproc::Kill(run_);
            childproc::Finish(run_);
        }
    }
    // Sends lines, then a dump, and waits until the editor has written it.
    bool Send(const std::string& lines) {
        const std::string marker = "step" + std::to_string(++steps_) + ".raw";
        const std::string text = lines + "raw " + marker + "\n";
        if (::write(fd_, text.data(), text.size()) != ssize_t(text.size())) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!fs::exists(folder_ / marker)) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    childproc::Result End(const std::string& lines) {
        (void)!::write(fd_, lines.data(), lines.size());
        ::close(fd_);
        fd_ = -1;
        return childproc::Finish(run_);
    }

private:
    fs::path folder_;
    childproc::Started run_;
    int fd_ = -1;
    int steps_ = 0;
};

// Three corners and Enter: one more triangle at the origin.
const char* const NEW_TRIANGLE = "key Space\next Right\nkey Space\next Down\nkey Space\nkey Enter\nframe 6\n";

const std::string REFUSED =
    "NOT SAVED: FACETINE.ZMD changed on disk since it was loaded; your model is in FACETINE.ZMD.unsaved; "
    "Shift+Enter again to replace it\n";

TEST(ChangedOnDisk, ASaveDoesNotReplaceAFileWrittenSinceAndASecondSaveDoes) {
    const Bytes before = Triangles(2, 40);
    const Bytes other = Triangles(2, 41);  // the same size, other bytes
    struct Case {
        const char* label;
        bool fileAtStart;
        std::function<void(const fs::path&)> change;
        bool refused;
    };
    const Case cases[] = {
        {"rewritten in place, same size", true,
         [&](const fs::path& file) {
             const int fd = ::open(file.c_str(), O_WRONLY);
             (void)!::write(fd, other.data(), other.size());
             ::close(fd);
         },
         true},
        {"replaced by another file", true,
         [&](const fs::path& file) {
             WriteBytes(file.string() + ".new", Triangles(5, 9));
             fs::rename(file.string() + ".new", file);
         },
         true},
        {"made where there was none", false, [&](const fs::path& file) { WriteBytes(file, other); }, true},
        {"removed", true, [&](const fs::path& file) { fs::remove(file); }, false},
        {"touched, the bytes as they were", true,
         [&](const fs::path& file) { fs::last_write_time(file, fs::last_write_time(file) + std::chrono::hours(1)); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path folder = script_runner::FreshFolder();
        if (c.fileAtStart) WriteBytes(folder / "FACETINE.ZMD", before);
        // What the editor holds after the new triangle, as an undisturbed run saves it.
        const script_runner::ScriptRun expected =
            script_runner::RunScript(std::string(NEW_TRIANGLE) + "key Shift+Enter\nframe\n",
                                     c.fileAtStart ? std::optional<Bytes>(before) : std::nullopt);
        const Bytes edited = ReadBytes(expected.File("FACETINE.ZMD"));
        {
            FifoRun run(folder);
            ASSERT_TRUE(run.Send("frame\n"));  // loaded
            c.change(folder / "FACETINE.ZMD");
            const Bytes changed = ReadBytes(folder / "FACETINE.ZMD");
            ASSERT_TRUE(run.Send(std::string(NEW_TRIANGLE) + "key Shift+Enter\nframe\n"));
            if (c.refused) {
                EXPECT_EQ(ReadBytes(folder / "FACETINE.ZMD"), changed) << "the other's file stays";
                EXPECT_EQ(ReadBytes(folder / "FACETINE.ZMD.unsaved"), edited);
            } else {
                EXPECT_EQ(ReadBytes(folder / "FACETINE.ZMD"), edited);
                EXPECT_FALSE(fs::exists(folder / "FACETINE.ZMD.unsaved"));
            }
            // Once more: now the file is replaced.
            const childproc::Result result = run.End("key Shift+Enter\nframe\nkey q\nframe\n");
            EXPECT_EQ(ReadBytes(folder / "FACETINE.ZMD"), edited);
            EXPECT_EQ(result.err, c.refused ? REFUSED : "");
            EXPECT_EQ(result.status, c.refused ? 1 : 0);
        }
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
}

// The editor's own saves are what it knows: save after save goes through, and a
// change after a save is caught as one after the load.
TEST(ChangedOnDisk, TheEditorsOwnSavesAreKnown) {
    const fs::path folder = script_runner::FreshFolder();
    WriteBytes(folder / "FACETINE.ZMD", Triangles(1, 30));
    {
        FifoRun run(folder);
        ASSERT_TRUE(run.Send(std::string(NEW_TRIANGLE) + "key Shift+Enter\nframe\n" + NEW_TRIANGLE +
                             "key Shift+Enter\nframe\n"));
        EXPECT_EQ(ReadBytes(folder / "FACETINE.ZMD").size(), 2u + 50u * 3u);
        WriteBytes(folder / "FACETINE.ZMD", Triangles(7, 30));
        ASSERT_TRUE(run.Send("key Backspace\nframe\nkey Shift+Enter\nframe\n"));
        EXPECT_EQ(ReadBytes(folder / "FACETINE.ZMD").size(), 2u + 50u * 7u);
        EXPECT_EQ(ReadBytes(folder / "FACETINE.ZMD.unsaved").size(), 2u + 50u * 2u);
        const childproc::Result result = run.End("key q\nframe\n");
        EXPECT_EQ(result.err, REFUSED);
        EXPECT_EQ(result.status, 1);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace
