// Reading an input file: a regular file up to the limit, links followed, and
// everything else refused at once, a FIFO without a writer included.
#include "files/host_read_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "testsupport/file_tree.h"

using files::CheckRegularFile;
using files::FileFacts;
using files::LongerFile;
using files::OpenRegularFile;
using files::ReadOutcome;
using files::ReadRegularFile;

namespace {

namespace fs = std::filesystem;

// Runs a table of names through the four-argument ReadRegularFile and checks outcome, bytes and,
// where one is given, the exact reason. The reason quotes the path as it was passed, so for a link
// it names the link and not what it leads to.
TEST(ReadRegularFile, ReadsRegularFilesUpToTheLimitAndRefusesTheRest) {
    filetree::ScratchFolder box("read-file");
    filetree::WriteFile(box.root / "model", "0123456789");
    fs::create_symlink("model", box.root / "model.link");
    // A link whose target does not exist has to come out as MISSING, the same as a name that is
    // not there at all.
    fs::create_symlink("gone", box.root / "gone.link");
    // Reading /dev/zero never reaches an end, so the refusal has to come from the kind of file
    // behind the link.
    fs::create_symlink("/dev/zero", box.root / "zero.link");
    fs::create_directory(box.root / "folder");
    // A plain blocking open of a FIFO for reading waits for a writer, and none ever comes here, so
    // a reader that opened it that way would hang the test. The assertion comes before the folder
    // is changed, so a failure returns with the working folder untouched.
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
    // A limit below the size cuts the bytes and is still READ: 4 of the 10 bytes give "0123", and
    // 0 gives none. "model/inside" uses a regular file as a folder, which is UNREADABLE and not
    // MISSING.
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
        // Starts with old bytes, so a read that appended, or a refusal that left the buffer alone,
        // would show up.
        std::vector<uint8_t> bytes = {1, 2, 3};
        std::string reason;
        EXPECT_EQ(ReadRegularFile(c.name, c.limit, bytes, reason), c.outcome);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes);
        // An empty expected reason means the text is not compared, as for READ and MISSING.
        if (!c.reason.empty()) {
            EXPECT_EQ(reason, c.reason);
        }
    }
    fs::current_path(previous);
}

// The same reads with what they found told: the whole length of a file read in
// part, the errno and the kind of file, and a file over the limit refused whole.
TEST(ReadRegularFile, TellsTheLengthAndRefusesALongerFileWhenAsked) {
    filetree::ScratchFolder box("read-file-facts");
    filetree::WriteFile(box.root / "model", "0123456789");
    fs::create_directory(box.root / "folder");
    ASSERT_EQ(::mkfifo((box.root / "fifo").c_str(), 0666), 0);
    const fs::path previous = fs::current_path();
    fs::current_path(box.root);

    struct Case {
        std::string name;
        size_t limit;
        LongerFile longer;
        ReadOutcome outcome;
        std::string bytes;
        // The size of the file, not the count of bytes handed back: with a limit of 4 the bytes
        // are "0123" and this is 10.
        uint64_t length;
        // Stays 0 when the refusal comes from the file's kind or length, as no call failed then.
        int error;
        bool tooLong;
        std::string reason;
    };
    // The limit itself is allowed: under REFUSE, 10 bytes pass a limit of 10 and fail a limit of
    // 9, with tooLong set and no bytes handed back.
    const Case cases[] = {
        {"model", 100, LongerFile::READ_THE_START, ReadOutcome::READ, "0123456789", 10, 0, false, ""},
        {"model", 4, LongerFile::READ_THE_START, ReadOutcome::READ, "0123", 10, 0, false, ""},
        {"model", 10, LongerFile::REFUSE, ReadOutcome::READ, "0123456789", 10, 0, false, ""},
        {"model", 9, LongerFile::REFUSE, ReadOutcome::UNREADABLE, "", 10, 0, true,
         "cannot read model: it holds 10 bytes, more than the 9 read"},
        {"missing", 100, LongerFile::REFUSE, ReadOutcome::MISSING, "", 0, ENOENT, false, ""},
        {"model/inside", 100, LongerFile::REFUSE, ReadOutcome::UNREADABLE, "", 0, ENOTDIR, false,
         "cannot read model/inside: Not a directory"},
        {"fifo", 100, LongerFile::REFUSE, ReadOutcome::NOT_REGULAR, "", 0, 0, false,
         "fifo is a FIFO, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " up to " + std::to_string(c.limit));
        std::string bytes = "old";
        FileFacts facts;
        std::string reason;
        EXPECT_EQ(ReadRegularFile(c.name, c.limit, c.longer, bytes, facts, reason), c.outcome);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(facts.length, c.length);
        EXPECT_EQ(facts.error, c.error);
        EXPECT_EQ(facts.tooLong, c.tooLong);
        EXPECT_FALSE(facts.grew);
        if (!c.reason.empty()) {
            EXPECT_EQ(reason, c.reason);
        }
        // The check alone finds the same, and its length is the file's size.
        if (c.longer == LongerFile::REFUSE) {
            FileFacts checked;
            std::string checkReason;
            EXPECT_EQ(CheckRegularFile(c.name, c.limit, checked, checkReason), c.outcome);
            EXPECT_EQ(checked.length, c.length);
            EXPECT_EQ(checked.error, c.error);
            // Compared with the reader's own text, so the two must agree even in rows where the
            // table gives no reason.
            EXPECT_EQ(checkReason, reason);
            // Opened for the caller to read: the same, and on READ the file itself.
            FileFacts opened;
            std::string openReason;
            // Must still be -1 after a refusal, so the caller has nothing to close.
            int descriptor = -1;
            EXPECT_EQ(OpenRegularFile(c.name, c.limit, descriptor, opened, openReason), c.outcome);
            EXPECT_EQ(opened.length, c.length);
            EXPECT_EQ(opened.error, c.error);
            EXPECT_EQ(openReason, reason);
            if (c.outcome == ReadOutcome::READ) {
                // Zero-filled and longer than the 10 bytes expected, so the text is terminated
                // when it is made into a string.
                char read[16] = {};
                // Getting all 10 bytes shows that the descriptor still stands at the start of the
                // file.
                EXPECT_EQ(::read(descriptor, read, sizeof read), 10);
                EXPECT_EQ(std::string(read), "0123456789");
                // On READ the descriptor belongs to the caller, who has to close it.
                EXPECT_EQ(::close(descriptor), 0);
            } else {
                EXPECT_EQ(descriptor, -1);
            }
        }
    }
    std::vector<uint8_t> bytes;
    FileFacts facts;
    std::string reason;
    EXPECT_EQ(ReadRegularFile("folder", 100, LongerFile::REFUSE, bytes, facts, reason), ReadOutcome::NOT_REGULAR);
    // The mode is filled in on a refusal too, so a caller can tell the kind of file without
    // parsing the reason.
    EXPECT_TRUE(S_ISDIR(facts.mode));
    EXPECT_EQ(reason, "folder is a folder, not a regular file");
    fs::current_path(previous);
}

}  // namespace
