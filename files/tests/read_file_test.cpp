// Reading an input file: a regular file up to the limit, links followed, and
// everything else refused at once, a FIFO without a writer included.
#include "files/host_read_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "testsupport/file_tree.h"

using files::ReadOutcome;
using files::ReadRegularFile;

namespace {

namespace fs = std::filesystem;

TEST(ReadRegularFile, ReadsRegularFilesUpToTheLimitAndRefusesTheRest) {
    filetree::ScratchFolder box("read-file");
    filetree::WriteFile(box.root / "model", "0123456789");
    fs::create_symlink("model", box.root / "model.link");
    fs::create_symlink("gone", box.root / "gone.link");
    fs::create_symlink("/dev/zero", box.root / "zero.link");
    fs::create_directory(box.root / "folder");
    ASSERT_EQ(::mkfifo((box.root / "fifo").c_str(), 0666), 0);
    const fs::path previous = fs::current_path();
    fs::current_path(box.root);

    struct Case {
        std::string name;
        size_t limit;
        ReadOutcome outcome;
        std::string bytes;
        std::string reason;
    };
    const Case cases[] = {
        {"model", 100, ReadOutcome::READ, "0123456789", ""},
        {"model", 4, ReadOutcome::READ, "0123", ""},
        {"model", 0, ReadOutcome::READ, "", ""},
        {"model.link", 100, ReadOutcome::READ, "0123456789", ""},
        {"missing", 100, ReadOutcome::MISSING, "", ""},
        {"gone.link", 100, ReadOutcome::MISSING, "", ""},
        {"zero.link", 100, ReadOutcome::NOT_REGULAR, "", "zero.link is a character device, not a regular file"},
        {"folder", 100, ReadOutcome::NOT_REGULAR, "", "folder is a folder, not a regular file"},
        {"fifo", 100, ReadOutcome::NOT_REGULAR, "", "fifo is a FIFO, not a regular file"},
        {"model/inside", 100, ReadOutcome::UNREADABLE, "", "cannot read model/inside: Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " up to " + std::to_string(c.limit));
        std::vector<uint8_t> bytes = {1, 2, 3};
        std::string reason;
        EXPECT_EQ(ReadRegularFile(c.name, c.limit, bytes, reason), c.outcome);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes);
        if (!c.reason.empty()) {
            EXPECT_EQ(reason, c.reason);
        }
    }
    fs::current_path(previous);
}

}  // namespace
