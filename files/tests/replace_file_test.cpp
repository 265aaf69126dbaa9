// Replacing a file whole: the bytes, the permission bits, links followed to a
// regular file and anything else refused, every failing call of the way leaving
// the old file and no temporary, and the temporaries of writers that died
// removed by the next replacement while those of live writers stay.
#include "files/host_replace_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "testsupport/failing_file_ops.h"
#include "testsupport/file_tree.h"

using files::AbandonReplacement;
using files::BeginReplacement;
using files::FileOps;
using files::fileOps;
using files::FinishReplacement;
using files::PlaceNewFile;
using files::PlaceOutcome;
using files::ReplaceFile;
using files::Replacement;
using files::WriteReplacement;

namespace {

namespace fs = std::filesystem;
using filetree::Tree;

const std::string NEW_BYTES = "the new content, forty-odd bytes long......";

// A fresh folder as the current one, and the file-system calls restored after.
class ReplaceFileTest : public testing::Test {
protected:
    void SetUp() override {
        saved_ = fileOps;
        previous_ = fs::current_path();
        fs::current_path(box_.root);
    }
    void TearDown() override {
        fileOps = saved_;
        fs::current_path(previous_);
    }
    Tree Folder() const { return filetree::ReadTree(box_.root); }
    // Names and kinds only, for a folder holding what cannot be read as a file.
    std::string Listing() const {
        std::string listing;
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(box_.root)) {
            const fs::file_status status = entry.symlink_status();
            names.insert(entry.path().filename().string() + ":" + std::to_string(int(status.type())) + ":" +
                         std::to_string(fs::is_regular_file(status) ? fs::file_size(entry.path()) : 0));
        }
        for (const std::string& name : names) listing += name + " ";
        return listing;
    }
    static fs::perms Bits(const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; }

    filetree::ScratchFolder box_{"replace-file"};
    FileOps saved_{};
    fs::path previous_;
};

bool Replace(const std::string& path, std::string& reason) {
    return ReplaceFile(path, NEW_BYTES.data(), NEW_BYTES.size(), reason);
}

TEST_F(ReplaceFileTest, NewFileGetsTheBytesAndTheModeOfAPlainCreate) {
    const mode_t before = ::umask(027);
    std::string reason;
    const bool replaced = Replace("M.ZMD", reason);
    ::umask(before);
    ASSERT_TRUE(replaced) << reason;
    EXPECT_EQ(Folder(), (Tree{{"M.ZMD", NEW_BYTES}}));
    EXPECT_EQ(Bits("M.ZMD"), fs::perms(0640));
}

TEST_F(ReplaceFileTest, ANewFileCanAskForFewerBitsAndAReplacedOneKeepsItsOwn) {
    const mode_t before = ::umask(002);
    Replacement file;
    std::string reason;
    bool written = BeginReplacement("NEW.INI", 0644, file, reason) &&
                   WriteReplacement(file, NEW_BYTES.data(), NEW_BYTES.size(), reason) &&
                   FinishReplacement(file, reason) && CommitReplacement(file, reason);
    ASSERT_TRUE(written) << reason;
    filetree::WriteFile("OLD.INI", "OLD");
    ASSERT_EQ(::chmod("OLD.INI", 0666), 0);
    written = BeginReplacement("OLD.INI", 0600, file, reason) &&
              WriteReplacement(file, NEW_BYTES.data(), NEW_BYTES.size(), reason) && FinishReplacement(file, reason) &&
              CommitReplacement(file, reason);
    ::umask(before);
    ASSERT_TRUE(written) << reason;
    EXPECT_EQ(Folder(), (Tree{{"NEW.INI", NEW_BYTES}, {"OLD.INI", NEW_BYTES}}));
    EXPECT_EQ(Bits("NEW.INI"), fs::perms(0644));
    EXPECT_EQ(Bits("OLD.INI"), fs::perms(0666));
}

TEST_F(ReplaceFileTest, ReplacedFileKeepsItsPermissionBits) {
    for (const unsigned bits : {0604u, 0600u, 0777u, 0200u}) {
        filetree::WriteFile("M.ZMD", "OLD");
        ASSERT_EQ(::chmod("M.ZMD", bits), 0);
        std::string reason;
        ASSERT_TRUE(Replace("M.ZMD", reason)) << reason;
        EXPECT_EQ(Folder(), (Tree{{"M.ZMD", NEW_BYTES}})) << std::oct << bits;
        EXPECT_EQ(Bits("M.ZMD"), fs::perms(bits)) << std::oct << bits;
    }
}

// A link stays a link and the file it leads to gets the bytes; the temporary is
// made beside that file (the rename stays in one folder), so nothing else appears.
TEST_F(ReplaceFileTest, ALinkReplacesTheFileItLeadsTo) {
    struct Case {
        const char* label;
        Tree before;
        std::vector<std::pair<std::string, std::string>> links;  // name, what it leads to
        Tree after;
    };
    const Case cases[] = {
        {"a link into another folder",
         {{"models/ship.zmd", "OLD"}},
         {{"M.ZMD", "models/ship.zmd"}},
         {{"models/", ""}, {"models/ship.zmd", NEW_BYTES}, {"M.ZMD", "-> models/ship.zmd"}}},
        {"a link to a link",
         {{"models/ship.zmd", "OLD"}},
         {{"models/current.zmd", "ship.zmd"}, {"M.ZMD", "models/current.zmd"}},
         {{"models/", ""},
          {"models/ship.zmd", NEW_BYTES},
          {"models/current.zmd", "-> ship.zmd"},
          {"M.ZMD", "-> models/current.zmd"}}},
        {"a link to a file not there yet",
         {{"models/", ""}},
         {{"M.ZMD", "models/new.zmd"}},
         {{"models/", ""}, {"models/new.zmd", NEW_BYTES}, {"M.ZMD", "-> models/new.zmd"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all("models");
        fs::remove("M.ZMD");
        filetree::WriteTree(".", c.before);
        for (const auto& [name, to] : c.links) fs::create_symlink(to, name);
        std::string reason;
        ASSERT_TRUE(Replace("M.ZMD", reason)) << reason;
        EXPECT_EQ(Folder(), c.after);
    }
}

// Anything at the path that is not a regular file, there or at the end of a link,
// is refused before anything is opened: a FIFO would block the writer, a device
// would become a file or take the bytes.
TEST_F(ReplaceFileTest, AnythingButARegularFileIsRefused) {
    ASSERT_EQ(::mkfifo("fifo", 0644), 0);
    fs::create_directory("folder");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "socket");
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fs::create_symlink("/dev/null", "null.link");
    fs::create_symlink("fifo", "fifo.link");
    fs::create_symlink("folder", "folder.link");
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::mknod("zero", S_IFCHR | 0666, ::makedev(1, 5)), 0);  // a copy of /dev/zero
        fs::create_symlink("zero", "zero.link");
    }
    const std::string before = Listing();

    struct Case {
        const char* path;
        const char* reason;
    };
    const Case cases[] = {
        {"fifo", "cannot replace fifo: it is a FIFO, not a regular file"},
        {"folder", "cannot replace folder: it is a folder, not a regular file"},
        {"socket", "cannot replace socket: it is a socket, not a regular file"},
        {"null.link", "cannot replace null.link: /dev/null is a character device, not a regular file"},
        {"fifo.link", "cannot replace fifo.link: fifo is a FIFO, not a regular file"},
        {"folder.link", "cannot replace folder.link: folder is a folder, not a regular file"},
        {"zero", "cannot replace zero: it is a character device, not a regular file"},
        {"zero.link", "cannot replace zero.link: zero is a character device, not a regular file"},
    };
    for (const Case& c : cases) {
        if (!root && std::string(c.path).starts_with("zero")) continue;
        SCOPED_TRACE(c.path);
        std::string reason;
        EXPECT_FALSE(Replace(c.path, reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(Listing(), before);
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    if (root) {
        EXPECT_TRUE(fs::is_character_file("zero"));
    }
    ::close(listener);
}

TEST_F(ReplaceFileTest, ALinkThatCannotBeFollowedIsRefused) {
    fs::create_symlink("loop.b", "loop.a");
    fs::create_symlink("loop.a", "loop.b");
    std::string reason;
    EXPECT_FALSE(Replace("loop.a", reason));
    EXPECT_EQ(reason, "cannot replace loop.a: Too many levels of symbolic links");
    EXPECT_EQ(Folder(), (Tree{{"loop.a", "-> loop.b"}, {"loop.b", "-> loop.a"}}));
}

// ---- Failing calls, through the table of file-system calls.

TEST_F(ReplaceFileTest, EveryFailingCallLeavesTheOldFileAndNoTemporary) {
    struct Case {
        const char* label;
        std::function<void(FileOps&)> inject;
        const char* reasonWhenThere;  // the file was there
        const char* reasonWhenNew;    // it was not
    };
    const Case cases[] = {
        {"create", failing_file_ops::FailCreate, "cannot replace M.ZMD: Permission denied",
         "cannot create M.ZMD: Permission denied"},
        {"short write, then no space", failing_file_ops::FailWrite, "cannot write M.ZMD: No space left on device",
         "cannot write M.ZMD: No space left on device"},
        {"write of nothing", [](FileOps& ops) { ops.write = [](int, const void*, size_t) -> int64_t { return 0; }; },
         "cannot write M.ZMD: Input/output error", "cannot write M.ZMD: Input/output error"},
        {"flush", failing_file_ops::FailSync, "cannot write M.ZMD: Input/output error",
         "cannot write M.ZMD: Input/output error"},
        {"close", failing_file_ops::FailClose, "cannot write M.ZMD: Input/output error",
         "cannot write M.ZMD: Input/output error"},
        {"rename", failing_file_ops::FailRename, "cannot replace M.ZMD: Invalid cross-device link",
         "cannot create M.ZMD: Invalid cross-device link"},
    };
    for (const bool there : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (there ? ", over a file" : ", a new file"));
            fs::remove("M.ZMD");
            if (there) filetree::WriteFile("M.ZMD", "OLD");
            fileOps = saved_;
            c.inject(fileOps);
            std::string reason;
            EXPECT_FALSE(Replace("M.ZMD", reason));
            EXPECT_EQ(reason, there ? c.reasonWhenThere : c.reasonWhenNew);
            EXPECT_EQ(Folder(), there ? (Tree{{"M.ZMD", "OLD"}}) : Tree{});
            // The same failure told by its errno, for a caller with words of its own.
            Replacement file;
            std::string again;
            const bool done = BeginReplacement("M.ZMD", file, again) &&
                              WriteReplacement(file, NEW_BYTES.data(), NEW_BYTES.size(), again) &&
                              FinishReplacement(file, again) && CommitReplacement(file, again);
            EXPECT_FALSE(done);
            EXPECT_EQ(again, reason);
            EXPECT_EQ(std::string(std::strerror(file.error)), reason.substr(reason.rfind(": ") + 2));
        }
    }
    // With the calls working again the same replacement goes through.
    fileOps = saved_;
    std::string reason;
    ASSERT_TRUE(Replace("M.ZMD", reason)) << reason;
    EXPECT_EQ(Folder(), (Tree{{"M.ZMD", NEW_BYTES}}));
}

TEST_F(ReplaceFileTest, ShortWritesGoOnAndAFailedFolderFlushIsNoFailure) {
    fileOps.write = [](int fd, const void* data, size_t size) -> int64_t {
        return ::write(fd, data, size > 3 ? 3 : size);
    };
    fileOps.syncFolder = [](const char*) {
        errno = EIO;
        return -1;
    };
    filetree::WriteFile("M.ZMD", "OLD");
    std::string reason;
    ASSERT_TRUE(Replace("M.ZMD", reason)) << reason;
    EXPECT_EQ(Folder(), (Tree{{"M.ZMD", NEW_BYTES}}));
}

// While the bytes are written, the temporary is TARGET.tmp-PID-1 beside the file
// the link leads to, and its lock is held: another writer can tell it is alive.
TEST_F(ReplaceFileTest, TheTemporaryIsNamedByItsWriterAndLocked) {
    fs::create_directory("models");
    fs::create_symlink("models/ship.zmd", "M.ZMD");
    static std::string seen;
    static bool locked;
    seen.clear();
    locked = false;
    fileOps.write = [](int fd, const void* data, size_t size) -> int64_t {
        for (const auto& entry : fs::directory_iterator("models")) seen += entry.path().filename().string() + ";";
        const std::string name = "models/ship.zmd.tmp-" + std::to_string(::getpid()) + "-1";
        const int other = ::open(name.c_str(), O_RDONLY);
        locked = other >= 0 && ::flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (other >= 0) ::close(other);
        return ::write(fd, data, size);
    };
    std::string reason;
    ASSERT_TRUE(Replace("M.ZMD", reason)) << reason;
    EXPECT_EQ(seen, "ship.zmd.tmp-" + std::to_string(::getpid()) + "-1;");
    EXPECT_TRUE(locked);
    EXPECT_EQ(Folder(), (Tree{{"models/", ""}, {"models/ship.zmd", NEW_BYTES}, {"M.ZMD", "-> models/ship.zmd"}}));
}

// A process id that is no running process: a child that has ended and been reaped.
pid_t EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST_F(ReplaceFileTest, TemporariesOfWritersThatDiedAreRemoved) {
    const std::string dead = std::to_string(EndedProcess());
    const std::string self = std::to_string(::getpid());
    const Tree left = {
        {"M.ZMD", "OLD"},
        {"M.ZMD.tmp-" + dead + "-1", "partial"},      // its writer died: removed
        {"M.ZMD.tmp-" + dead + "-7", "partial"},      // the same
        {"M.ZMD.tmp-" + dead + "-2", "partial"},      // its lock is held: a writer elsewhere, kept
        {"M.ZMD.tmp-" + self + "-1", "partial"},      // its writer runs: kept (this save takes -2)
        {"M.ZMD.tmp", "partial"},                     // no writer in the name: kept
        {"M.ZMD.tmp-" + dead, "partial"},             // not a name of this kind: kept
        {"M.ZMD.tmp-" + dead + "-1x", "partial"},     // the same
        {"OTHER.ZMD.tmp-" + dead + "-1", "partial"},  // another file's: kept
        {"M.ZMD.tmp-" + dead + "-3/", ""},            // a folder: kept
    };
    filetree::WriteTree(".", left);
    const int holder = ::open(("M.ZMD.tmp-" + dead + "-2").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    std::string reason;
    ASSERT_TRUE(Replace("M.ZMD", reason)) << reason;
    ::close(holder);
    Tree expected = left;
    expected.erase("M.ZMD.tmp-" + dead + "-1");
    expected.erase("M.ZMD.tmp-" + dead + "-7");
    expected["M.ZMD"] = NEW_BYTES;
    EXPECT_EQ(Folder(), expected);
}

// The steps one by one, as a set of files written all or nothing uses them: a
// replacement given up after it was finished leaves the target as it was.
TEST_F(ReplaceFileTest, AFinishedReplacementGivenUpLeavesTheTarget) {
    filetree::WriteFile("M.ZMD", "OLD");
    Replacement file;
    std::string reason;
    ASSERT_TRUE(BeginReplacement("M.ZMD", file, reason)) << reason;
    ASSERT_TRUE(WriteReplacement(file, NEW_BYTES.data(), NEW_BYTES.size(), reason)) << reason;
    ASSERT_TRUE(FinishReplacement(file, reason)) << reason;
    EXPECT_EQ(Folder().size(), 2u);
    AbandonReplacement(file);
    EXPECT_EQ(Folder(), (Tree{{"M.ZMD", "OLD"}}));
}

// A file that must never replace one that is there: it takes the name only while
// the name is free, and a file there in time keeps it.
TEST_F(ReplaceFileTest, ANewFileIsPlacedOnlyWhereNoneIs) {
    struct Case {
        const char* label;
        std::function<void(FileOps&)> inject;
        bool taken;  // a file takes the name after the bytes are written
        PlaceOutcome outcome;
        Tree after;
    };
    const Case cases[] = {
        {"the name is free", [](FileOps&) {}, false, PlaceOutcome::PLACED, {{"MSG.TXT", NEW_BYTES}}},
        {"the name is taken meanwhile", [](FileOps&) {}, true, PlaceOutcome::ALREADY_THERE, {{"MSG.TXT", "OTHER"}}},
        {"no hard links here",
         [](FileOps& ops) {
             ops.link = [](const char*, const char*) {
                 errno = EPERM;
                 return -1;
             };
         },
         false,
         PlaceOutcome::NOT_SUPPORTED,
         {}},
        {"the link fails",
         [](FileOps& ops) {
             ops.link = [](const char*, const char*) {
                 errno = EIO;
                 return -1;
             };
         },
         false,
         PlaceOutcome::FAILED,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove("MSG.TXT");
        fileOps = saved_;
        c.inject(fileOps);
        Replacement file;
        std::string reason;
        ASSERT_TRUE(BeginReplacement("MSG.TXT", file, reason)) << reason;
        ASSERT_TRUE(WriteReplacement(file, NEW_BYTES.data(), NEW_BYTES.size(), reason)) << reason;
        ASSERT_TRUE(FinishReplacement(file, reason)) << reason;
        if (c.taken) filetree::WriteFile("MSG.TXT", "OTHER");
        EXPECT_EQ(PlaceNewFile(file, reason), c.outcome);
        EXPECT_EQ(Folder(), c.after) << "no temporary is left";
    }
}

}  // namespace
