// build/zeb in the game in data folders that will not take the message: a file
// where the folder should be, a folder that is gone, read-only folders and
// files (read-only even when the tests run as root), and a file-size limit that
// makes every write fail. Each must give its error text and exit status 1, and
// leave every file as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "testsupport/child_process.h"
#include "testsupport/file_tree.h"
#include "zeb/tests/expected_texts.h"

namespace {

using filetree::Tree;

struct EnvironmentCase {
    const char* label;
    Tree before;                        // besides the empty current folder run/
    std::vector<std::string> readOnly;  // paths made read-only before the run
    int64_t fileSizeLimit;              // -1 for none
    std::string console;
    int status;
};

TEST(ZebEnvironment, MessageNotTakenGivesItsErrorAndChangesNothing) {
    const Tree waiting = {{"data/", ""}, {"data/ZEB.TXT", "EARLIER"}};
    const Tree waitingWithEntries = {{"data/", ""}, {"data/ZEB.TXT", "EARLIER"}, {"data/ZEBBUFF.TXT", "\r\nFIRST"}};
    const EnvironmentCase cases[] = {
        {"a file where the data folder should be", {{"data", "NOT A FOLDER"}}, {}, -1, EXPECTED_MESSAGE_FILE_ERROR, 1},
        {"read-only data folder, no message waiting", {{"data/", ""}}, {"data"}, -1, EXPECTED_MESSAGE_FILE_ERROR, 1},
        {"read-only data folder, a message waiting, no buffer yet", waiting, {"data"}, -1, EXPECTED_BUFFER_ERROR, 1},
        {"read-only buffer file", waitingWithEntries, {"data/ZEBBUFF.TXT"}, -1, EXPECTED_BUFFER_ERROR, 1},
        {"no room for the new message file", {{"data/", ""}}, {}, 0, EXPECTED_MESSAGE_FILE_ERROR, 1},
        {"no room for a buffer entry", waitingWithEntries, {}, 0, EXPECTED_BUFFER_ERROR, 1},
    };
    for (const EnvironmentCase& c : cases) {
        SCOPED_TRACE(c.label);
        filetree::ScratchFolder box("zeb-environment");
        filetree::WriteTree(box.root, c.before);
        std::filesystem::create_directory(box.root / "run");
        for (const std::string& path : c.readOnly) {
            const bool folder = std::filesystem::is_directory(box.root / path);
            ASSERT_EQ(::chmod((box.root / path).c_str(), folder ? 0555 : 0444), 0);
        }
        childproc::Options options;
        options.argv = {ZEB_PROGRAM, "HELLO", "WORLD"};
        options.folder = box.root / "run";
        options.environment = {{"ZEB_IN_GAME", "1"}};
        options.fileSizeLimit = c.fileSizeLimit;
        options.obeyFilePermissions = true;
        const childproc::Result run = childproc::Run(options);
        EXPECT_EQ(run.out, c.console);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, c.status);
        Tree expected = c.before;
        expected["run/"] = "";
        EXPECT_EQ(filetree::ReadTree(box.root), expected);
    }
}

// A data folder reached through a link that leads nowhere any more.
TEST(ZebEnvironment, DataFolderLinkToAFolderThatIsGone) {
    filetree::ScratchFolder box("zeb-environment");
    std::filesystem::create_directory(box.root / "run");
    std::filesystem::create_directory_symlink("removed-folder", box.root / "data");
    childproc::Options options;
    options.argv = {ZEB_PROGRAM, "HELLO"};
    options.folder = box.root / "run";
    options.environment = {{"ZEB_IN_GAME", "1"}};
    const childproc::Result run = childproc::Run(options);
    EXPECT_EQ(run.out, EXPECTED_MESSAGE_FILE_ERROR);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(filetree::ReadTree(box.root), (Tree{{"data", "-> removed-folder"}, {"run/", ""}}));
}

}  // namespace
