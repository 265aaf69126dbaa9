// build/zeb ended part of the way through a long message: by SIGKILL at points
// picked at random among the file events of its write, and by SIGTERM or SIGINT
// once its temporary appears (a 1 MiB message, after 2 MiB of entries). Every buffer and message file left behind is
// the old one or the new one, whole; a stop signal leaves no temporary either, and a later run clears away what a kill
// left.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "testsupport/child_process.h"
#include "testsupport/file_tree.h"
#include "zeb/tests/expected_texts.h"

namespace {

namespace fs = std::filesystem;
using filetree::Tree;

constexpr size_t WORD_BYTES = 64 * 1024;  // below the kernel's limit on one argument
constexpr int WORD_COUNT = 16;            // a 1 MiB message, well within a command line's limit

std::vector<std::string> LongWords() {
    std::vector<std::string> words;
    for (int i = 0; i < WORD_COUNT; ++i) words.push_back(std::string(WORD_BYTES, char('A' + i % 26)));
    return words;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string message;
    for (const std::string& w : words) message += (message.empty() ? "" : " ") + w;
    return message;
}

childproc::Options InGame(const fs::path& root, const std::vector<std::string>& words) {
    childproc::Options options;
    options.argv = {ZEB_PROGRAM};
    options.argv.insert(options.argv.end(), words.begin(), words.end());
    options.folder = root / "run";
    options.environment = {{"ZEB_IN_GAME", "1"}};
    options.defaultStopSignals = true;
    return options;
}

// Watches the data folder; the child's file events come out of it in order.
class FolderEvents {
public:
    explicit FolderEvents(const fs::path& folder) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0 || ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_OPEN | IN_MODIFY | IN_MOVED_TO) < 0)
            ADD_FAILURE() << "cannot watch " << folder;
    }
    ~FolderEvents() { ::close(fd_); }

    // Waits until count events have come, or one on a name holding `name` when
    // count is 0, or the child has closed its output (it is ending). False when it
    // ended first.
    bool WaitFor(int count, const std::string& name, const childproc::Started& child) {
        for (;;) {
            pollfd fds[2] = {{fd_, POLLIN, 0}, {child.outFd, POLLIN, 0}};
            if (::poll(fds, 2, 60000) <= 0) return false;  // a safety net, never the trigger
            if ((fds[0].revents & POLLIN) != 0) {
                alignas(inotify_event) char buffer[65536];
                const ssize_t n = ::read(fd_, buffer, sizeof buffer);
                for (char* p = buffer; n > 0 && p < buffer + n;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(p);
                    const std::string entry = event->len > 0 ? event->name : "";
                    ++seen_;
                    if (count > 0 ? seen_ >= count : entry.find(name) != std::string::npos) return true;
                    p += sizeof(inotify_event) + event->len;
                }
                continue;
            }
            if (fds[1].revents != 0) return false;
        }
    }

private:
    int fd_ = -1;
    int seen_ = 0;
};

// The data folder's files but the temporaries a kill may leave.
Tree WithoutTemporaries(Tree tree) {
    for (auto it = tree.begin(); it != tree.end();)
        it = it->first.find(".tmp-") != std::string::npos ? tree.erase(it) : std::next(it);
    return tree;
}

struct Start {
    const char* label;
    Tree before;  // besides run/ and data/
    Tree after;   // the whole new state
    int events;   // about as many file events as a run makes in the data folder
};

std::vector<Start> Starts(const std::string& message) {
    const std::string entry = "\r\n" + message;
    std::string entries;  // 2 MiB of earlier entries
    for (int i = 0; entries.size() < 2 * 1024 * 1024; ++i) entries += "\r\nENTRY " + std::to_string(i);
    return {
        {"a buffer with entries",
         {{"data/ZEB.TXT", "EARLIER"}, {"data/ZEBBUFF.TXT", entries}},
         {{"data/ZEB.TXT", "EARLIER"}, {"data/ZEBBUFF.TXT", entries + entry}},
         60},
        {"no buffer yet",
         {{"data/ZEB.TXT", "EARLIER"}},
         {{"data/ZEB.TXT", "EARLIER"}, {"data/ZEBBUFF.TXT", entry}},
         24},
        {"no message file yet", {}, {{"data/ZEB.TXT", message}}, 24},
    };
}

Tree InFolders(Tree tree) {
    tree["run/"] = "";
    tree["data/"] = "";
    return tree;
}

TEST(ZebInterrupted, KilledAnywhereTheFilesAreTheOldOnesOrTheNewOnesWhole) {
    constexpr int KILLS_PER_START = 70;
    const std::vector<std::string> words = LongWords();
    const std::string message = Joined(words);
    std::mt19937 random(20270103);
    for (const Start& s : Starts(message)) {
        SCOPED_TRACE(s.label);
        filetree::ScratchFolder box("zeb-killed");
        int killed = 0, old = 0, whole = 0;
        for (int round = 0; round < KILLS_PER_START; ++round) {
            fs::remove_all(box.root / "data");
            filetree::WriteTree(box.root, InFolders(s.before));
            FolderEvents events(box.root / "data");
            childproc::Started child = childproc::Start(InGame(box.root, words));
            // A point among the opens, the writes (one event per chunk) and the
            // rename, and then a random stretch of work of the test's own, so that
            // kills land inside single writes too.
            const int point = std::uniform_int_distribution<int>(1, s.events)(random);
            events.WaitFor(point, "", child);
            for (volatile uint32_t spin = std::uniform_int_distribution<uint32_t>(0, 400000)(random); spin > 0;)
                spin = spin - 1;
            childproc::Kill(child);
            const childproc::Result run = childproc::Finish(child);
            killed += run.signal == SIGKILL;
            const Tree left = WithoutTemporaries(filetree::ReadTree(box.root));
            if (left == InFolders(s.before)) ++old;
            else if (left == InFolders(s.after)) ++whole;
            else ADD_FAILURE() << "round " << round << ": neither the old files nor the new ones, whole";
        }
        EXPECT_EQ(old + whole, KILLS_PER_START);
        EXPECT_GT(killed, 0) << "no run was killed before it ended";
        std::printf("%s: %d runs, %d killed; %d left the old files, %d the new ones\n", s.label, KILLS_PER_START,
                    killed, old, whole);

        // A run after the kills, writing the same file, clears away the temporaries
        // they left.
        for (const auto& [path, bytes] : s.before) filetree::WriteFile(box.root / path, bytes);
        if (!s.before.count("data/ZEB.TXT")) fs::remove(box.root / "data/ZEB.TXT");
        const childproc::Result run = childproc::Run(InGame(box.root, {"AFTER"}));
        EXPECT_EQ(run.status, 0) << run.out;
        for (const auto& [path, bytes] : filetree::ReadTree(box.root))
            EXPECT_EQ(path.find(".tmp-"), std::string::npos) << path << " is left";
    }
}

TEST(ZebInterrupted, AStopSignalLeavesNoTemporary) {
    constexpr int ROUNDS = 12;
    const std::vector<std::string> words = LongWords();
    const std::string message = Joined(words);
    for (const int signal : {SIGTERM, SIGINT}) {
        for (const Start& s : Starts(message)) {
            SCOPED_TRACE(std::string(s.label) + (signal == SIGTERM ? ", SIGTERM" : ", SIGINT"));
            filetree::ScratchFolder box("zeb-stopped");
            int stopped = 0;
            for (int round = 0; round < ROUNDS; ++round) {
                fs::remove_all(box.root / "data");
                filetree::WriteTree(box.root, InFolders(s.before));
                FolderEvents events(box.root / "data");
                childproc::Started child = childproc::Start(InGame(box.root, words));
                const bool appeared = events.WaitFor(0, ".tmp-", child);
                childproc::Kill(child, signal);
                const childproc::Result run = childproc::Finish(child);
                const Tree left = filetree::ReadTree(box.root);
                if (run.signal == signal) {
                    ++stopped;
                    EXPECT_TRUE(left == InFolders(s.before) || left == InFolders(s.after)) << "round " << round;
                } else {
                    EXPECT_EQ(run.status, 0) << "round " << round;
                    EXPECT_EQ(left, InFolders(s.after)) << "round " << round;
                }
                EXPECT_TRUE(appeared || run.signal != signal);
            }
            EXPECT_GT(stopped, 0) << "no run was stopped while it wrote";
            std::printf("%s, %s: %d runs, %d ended by the signal\n", s.label, signal == SIGTERM ? "SIGTERM" : "SIGINT",
                        ROUNDS, stopped);
        }
    }
}

}  // namespace
