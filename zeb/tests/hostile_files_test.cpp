// build/zeb in the game with message files that are not what they should be, and
// under failures part of the way: anything but a regular file at either name is
// refused with its error text (a FIFO would block the run, a device swallow the
// message); the message file appears whole or not at all; a buffer entry that
// does not go out whole is cut off again; and the buffer's lock is respected.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "testsupport/child_process.h"
#include "testsupport/file_tree.h"
#include "zeb/tests/expected_texts.h"

namespace {

namespace fs = std::filesystem;
using filetree::Tree;

childproc::Options InGame(const fs::path& root, std::vector<std::string> words) {
    childproc::Options options;
    options.argv = {ZEB_PROGRAM};
    options.argv.insert(options.argv.end(), words.begin(), words.end());
    options.folder = root / "run";
    options.environment = {{"ZEB_IN_GAME", "1"}};
    return options;
}

// The names in folder with their kinds and, for regular files, their bytes; a
// FIFO cannot be read as a file tree is.
std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const fs::file_status status = entry.symlink_status();
        std::string line = entry.path().filename().string() + " " + std::to_string(int(status.type()));
        if (fs::is_regular_file(status)) line += " " + filetree::ReadFile(entry.path());
        names.insert(line);
    }
    return names;
}

TEST(ZebHostileFiles, AnythingButARegularFileIsRefusedWithItsErrorText) {
    struct Case {
        const char* label;
        bool waiting;      // a message is waiting in a regular ZEB.TXT
        const char* name;  // the file that is something else
        const char* kind;  // "fifo", "folder", "null" (a link to /dev/null)
        std::string console;
    };
    const Case cases[] = {
        {"the message file is a FIFO", false, "ZEB.TXT", "fifo", EXPECTED_MESSAGE_FILE_ERROR},
        {"the message file is a link to /dev/null", false, "ZEB.TXT", "null", EXPECTED_MESSAGE_FILE_ERROR},
        {"the message file is a folder", false, "ZEB.TXT", "folder", EXPECTED_MESSAGE_FILE_ERROR},
        {"the buffer file is a FIFO", true, "ZEBBUFF.TXT", "fifo", EXPECTED_BUFFER_ERROR},
        {"the buffer file is a link to /dev/null", true, "ZEBBUFF.TXT", "null", EXPECTED_BUFFER_ERROR},
        {"the buffer file is a folder", true, "ZEBBUFF.TXT", "folder", EXPECTED_BUFFER_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        filetree::ScratchFolder box("zeb-hostile");
        filetree::WriteTree(box.root, {{"run/", ""}, {"data/", ""}});
        if (c.waiting) filetree::WriteFile(box.root / "data/ZEB.TXT", "EARLIER");
        const fs::path odd = box.root / "data" / c.name;
        const std::string kind = c.kind;
        if (kind == "fifo") {
            ASSERT_EQ(::mkfifo(odd.c_str(), 0666), 0);
        }
        if (kind == "folder") fs::create_directory(odd);
        if (kind == "null") fs::create_symlink("/dev/null", odd);
        const std::set<std::string> before = Listing(box.root / "data");

        const childproc::Result run = childproc::Run(InGame(box.root, {"HELLO", "WORLD"}), std::chrono::seconds(20));
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.out, c.console);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(Listing(box.root / "data"), before);
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// The message is never written under the name the game looks for: the name
// appears, in one step, for a file that is already whole. Watched with inotify,
// nothing but the creation of that name is seen: no write, no close after a
// write. Under a size limit that stops the message part of the way, the name
// never appears at all.
TEST(ZebHostileFiles, TheMessageFileAppearsWholeOrNotAtAll) {
    const std::string longMessage(300, 'W');
    struct Case {
        const char* label;
        int64_t fileSizeLimit;
        std::string console;
        std::set<uint32_t> eventsOnTheName;
        Tree after;
    };
    const Case cases[] = {
        {"a message that fits", -1, TO_FILE + longMessage, {IN_CREATE}, {{"data/ZEB.TXT", longMessage}}},
        {"a message cut off by a size limit", 100, EXPECTED_MESSAGE_FILE_ERROR, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        filetree::ScratchFolder box("zeb-hostile");
        filetree::WriteTree(box.root, {{"run/", ""}, {"data/", ""}});
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, (box.root / "data").c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE), 0);
        childproc::Options options = InGame(box.root, {longMessage});
        options.fileSizeLimit = c.fileSizeLimit;
        const childproc::Result run = childproc::Run(options);
        EXPECT_EQ(run.out, c.console);

        std::set<uint32_t> seen;
        alignas(inotify_event) char buffer[65536];
        for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (event->len > 0 && std::string(event->name) == "ZEB.TXT") seen.insert(event->mask);
                p += sizeof(inotify_event) + event->len;
            }
        }
        ::close(watch);
        EXPECT_EQ(seen, c.eventsOnTheName);
        Tree expected = c.after;
        expected["run/"] = "";
        expected["data/"] = "";
        EXPECT_EQ(filetree::ReadTree(box.root), expected) << "no temporary is left either";
    }
}

// A size limit that lets part of an entry out: the buffer is cut back to what it
// held, whole entries only.
TEST(ZebHostileFiles, ABufferEntryThatComesUpShortIsCutOff) {
    filetree::ScratchFolder box("zeb-hostile");
    const Tree before = {{"run/", ""}, {"data/", ""}, {"data/ZEB.TXT", "EARLIER"}, {"data/ZEBBUFF.TXT", "\r\nFIRST"}};
    filetree::WriteTree(box.root, before);
    childproc::Options options = InGame(box.root, {"HELLO", "WORLD"});
    options.fileSizeLimit = 12;  // 7 bytes there, room for 5 of the 13 of the entry
    const childproc::Result run = childproc::Run(options);
    EXPECT_EQ(run.out, EXPECTED_BUFFER_ERROR);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(filetree::ReadTree(box.root), before);
}

// True once process pid waits for a flock (a "->" entry of /proc/locks), false
// when it has ended first (it is left to be reaped).
bool WaitsForALock(pid_t pid) {
    const std::string waiter = " FLOCK  ADVISORY  WRITE " + std::to_string(pid) + " ";
    for (;;) {
        std::ifstream locks("/proc/locks");
        for (std::string line; std::getline(locks, line);)
            if (line.find("->") != std::string::npos && line.find(waiter) != std::string::npos) return true;
        siginfo_t ended = {};
        if (::waitid(P_PID, id_t(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid == pid) return false;
        std::this_thread::yield();
    }
}

// Another ZEB appending holds the buffer's lock: this one waits for it, then
// appends after the other's entry.
TEST(ZebHostileFiles, AnAppendWaitsForTheBufferLock) {
    filetree::ScratchFolder box("zeb-hostile");
    filetree::WriteTree(box.root,
                        {{"run/", ""}, {"data/", ""}, {"data/ZEB.TXT", "EARLIER"}, {"data/ZEBBUFF.TXT", "\r\nFIRST"}});
    const int held = ::open((box.root / "data/ZEBBUFF.TXT").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    childproc::Started started = childproc::Start(InGame(box.root, {"HELLO"}));
    EXPECT_TRUE(WaitsForALock(started.pid)) << "it ended without waiting for the lock";
    EXPECT_EQ(filetree::ReadFile(box.root / "data/ZEBBUFF.TXT"), "\r\nFIRST") << "appended while the lock was held";
    ASSERT_EQ(::write(held, "\r\nOTHER", 7), 7);
    ::close(held);
    const childproc::Result run = childproc::Finish(started);
    EXPECT_EQ(run.out, TO_BUFFER + "HELLO");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(filetree::ReadFile(box.root / "data/ZEBBUFF.TXT"), "\r\nFIRST\r\nOTHER\r\nHELLO");
}

// The game takes the buffer away while a run waits for its lock: the run's entry
// goes into a new buffer, and what the game took is not brought back.
TEST(ZebHostileFiles, ABufferTakenAwayWhileARunWaitsIsNotBroughtBack) {
    filetree::ScratchFolder box("zeb-hostile");
    filetree::WriteTree(box.root,
                        {{"run/", ""}, {"data/", ""}, {"data/ZEB.TXT", "EARLIER"}, {"data/ZEBBUFF.TXT", "\r\nTAKEN"}});
    const int held = ::open((box.root / "data/ZEBBUFF.TXT").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    childproc::Started started = childproc::Start(InGame(box.root, {"HELLO"}));
    ASSERT_TRUE(WaitsForALock(started.pid));
    fs::remove(box.root / "data/ZEBBUFF.TXT");
    ::close(held);
    const childproc::Result run = childproc::Finish(started);
    EXPECT_EQ(run.out, TO_BUFFER + "HELLO");
    EXPECT_EQ(filetree::ReadTree(box.root),
              (Tree{{"run/", ""}, {"data/", ""}, {"data/ZEB.TXT", "EARLIER"}, {"data/ZEBBUFF.TXT", "\r\nHELLO"}}));
}

}  // namespace
